// Feeds arbitrary bytes to the slide-show file readers as a file on disk: the
// line reader in both line-end modes, the classification, the search for the
// picture section and the rules that take a picture line. Beyond the
// sanitizers it checks what every caller relies on: reads of 1 to 259 bytes
// that together give back the whole file (CR LF as LF in text mode), a read
// shorter than a full buffer only at a line end or at the end of the file,
// and the classification, the section search and the picture lines agreeing
// with those reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzScratchFile.h"
#include "platform/LineReader.h"
#include "show/SlideShowFormat.h"

namespace {

using platform::LineReader;

std::string withTextLineEnds(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    return text;
}

// Every read of the file in the given mode, checked read by read.
std::vector<std::string> allReads(const std::string& path, LineReader::LineEnds ends)
{
    LineReader reader(platform::openRegularFile(path), ends);
    fuzzCheck(reader.isOpen());
    std::vector<std::string> reads;
    LineReader::Buffer buffer;
    while (const std::size_t count = reader.read(buffer)) {
        fuzzCheck(count <= LineReader::kMaxReadBytes);
        fuzzCheck(buffer[count] == '\0');
        const std::string_view read(buffer.data(), count);
        // Only the last byte of a read may be its LF.
        fuzzCheck(read.find('\n') == std::string_view::npos || read.find('\n') == count - 1);
        reads.emplace_back(read);
    }
    fuzzCheck(reader.atEnd());
    fuzzCheck(!reader.failed());
    // A short read ends its line, or ends the file.
    for (std::size_t i = 0; i + 1 < reads.size(); ++i)
        fuzzCheck(reads[i].size() == LineReader::kMaxReadBytes || reads[i].back() == '\n');
    // Rewinding reads the same first line again.
    fuzzCheck(reader.rewind());
    const std::size_t again = reader.read(buffer);
    fuzzCheck(reads.empty() ? again == 0 : std::string_view(buffer.data(), again) == reads.front());
    return reads;
}

std::string joined(const std::vector<std::string>& reads)
{
    std::string all;
    for (const std::string& read : reads)
        all += read;
    return all;
}

void checkPictureLine(std::string_view read)
{
    const showformat::PictureLineKind kind = showformat::pictureLineKind(read.size());
    if (read.size() == 1) {
        fuzzCheck(kind == showformat::PictureLineKind::Blank);
        return;
    }
    if (read.size() < showformat::kMinPictureRead) {
        fuzzCheck(kind == showformat::PictureLineKind::Error);
        return;
    }
    fuzzCheck(kind == showformat::PictureLineKind::Picture);
    const std::string_view path = showformat::picturePath(read);
    const bool endsWithLineFeed = read.back() == '\n';
    fuzzCheck(path.size() == read.size() - (endsWithLineFeed ? 1 : 0));
    fuzzCheck(read.substr(0, path.size()) == path);

    const std::string_view name = showformat::bareFileName(path);
    fuzzCheck(name.size() <= path.size());
    fuzzCheck(path.substr(path.size() - name.size()) == name);
    fuzzCheck(name.find_first_of(showformat::kFolderSeparators) == std::string_view::npos);
    fuzzCheck(name.size() == path.size()
        || showformat::kFolderSeparators.find(path[path.size() - name.size() - 1]) != std::string_view::npos);

    const showformat::PictureResolution resolved = showformat::resolvePicturePath(path);
    fuzzCheck(resolved.path == path || resolved.path == name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzScratchFile file("fuzz_show_file");
    const std::string& path = file.write(data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    fuzzCheck(joined(allReads(path, LineReader::LineEnds::Binary)) == input);
    const std::vector<std::string> reads = allReads(path, LineReader::LineEnds::Text);
    fuzzCheck(joined(reads) == withTextLineEnds(input));

    std::size_t sectionLine = 0;
    while (sectionLine < reads.size() && !showformat::holdsPictureSection(reads[sectionLine]))
        ++sectionLine;
    const bool distribution = sectionLine < reads.size();
    fuzzCheck(showformat::classify(path)
        == (distribution ? showformat::FileKind::Distribution : showformat::FileKind::List));

    LineReader reader = LineReader::open(path);
    const showformat::SectionSearch search = showformat::findPictureSection(reader);
    fuzzCheck(search.found == distribution);
    fuzzCheck(std::size_t(search.linesRead) == (distribution ? sectionLine + 1 : reads.size()));
    if (!distribution)
        fuzzCheck(reader.rewind());

    // The picture lines as the run loop takes them: what follows the section
    // line, or the whole of a list file.
    std::size_t next = distribution ? sectionLine + 1 : 0;
    LineReader::Buffer buffer;
    while (const std::size_t count = reader.read(buffer)) {
        fuzzCheck(next < reads.size() && std::string_view(buffer.data(), count) == reads[next]);
        checkPictureLine(reads[next++]);
    }
    fuzzCheck(next == reads.size());
    return 0;
}
