#include "runtime/large_stack.hpp"

#include "runtime/errors.hpp"

#include <exception>
#include <pthread.h>

namespace runtime {

namespace {

// Address space only: the pages are taken as the stack grows into them.
constexpr std::size_t stack_bytes = std::size_t(1) << 30;

struct Job {
    const std::function<void()>* code;
    std::exception_ptr fault;
};

void* run_job(void* argument) {
    Job& job = *static_cast<Job*>(argument);
    try {
        (*job.code)();
    } catch (...) {
        job.fault = std::current_exception();
    }
    return nullptr;
}

} // namespace

void run_on_large_stack(const std::function<void()>& code) {
    Job job{&code, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    pthread_t thread;
    const int started = pthread_create(&thread, &attributes, run_job, &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) {
        // No thread to be had: the code runs on the caller's stack.
        code();
        return;
    }
    pthread_join(thread, nullptr);
    if (job.fault) {
        std::rethrow_exception(job.fault);
    }
}

} // namespace runtime
