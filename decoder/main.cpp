#include "decoder/DecoderService.h"

#if defined(__SANITIZE_ADDRESS__)
// A decode over the address-space limit must fail as out of memory, as it
// does without the sanitizer, not end the helper with a report.
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier): the sanitizer's hook
{
    return "allocator_may_return_null=1";
}
#endif

int main(int argc, char** argv)
{
    return decoder::runHelper(argc, argv, decoder::decodeWithLibrary);
}
