#include "imglib/WorkThread.h"

#include <cstddef>
#include <utility>

namespace imglib {

namespace {

// libjpeg's deepest call chains need a few tens of KB; the sanitizers'
// frames several times that.
constexpr std::size_t kStackBytes = std::size_t(512) << 10;

} // namespace

WorkThread::WorkThread(std::function<void()> work)
    : work_(std::move(work))
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    started_ = pthread_attr_setstacksize(&attributes, kStackBytes) == 0
        && pthread_create(&thread_, &attributes, run, this) == 0;
    pthread_attr_destroy(&attributes);
}

WorkThread::~WorkThread()
{
    if (started_)
        pthread_join(thread_, nullptr);
}

void* WorkThread::run(void* self)
{
    static_cast<WorkThread*>(self)->work_();
    return nullptr;
}

} // namespace imglib
