// Times one build_app_context and counts its allocations. Prints figures; asserts nothing.
//
//   varnek_context_bench [runs]      median and allocations of builds on one thread
//   varnek_context_bench --first     one build in this fresh process, on a new thread with the
//                                    context thread's name and 8 MiB stack, as the launcher does
//   varnek_context_bench --builds N  N builds untimed, for counting instructions under callgrind

#include "platform/os/thread.hpp"
#include "src/context/app_context.hpp"
#include "src/launcher/names.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// Counts every call of the replaced operator new and new[] on any thread. Relaxed order is enough
// because each count is read on the thread that allocated.
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> allocated_bytes{0};

void* counted_alloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocated_bytes.fetch_add(size, std::memory_order_relaxed);
    // A zero-byte request asks malloc for one byte, so operator new still returns a non-null
    // pointer. When malloc fails it throws std::bad_alloc, as operator new must.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

// Replacing the global operator new routes every allocation in the process through counted_alloc.
// Every replaced delete uses std::free to match malloc.
void* operator new(std::size_t size) {
    return counted_alloc(size);
}
void* operator new[](std::size_t size) {
    return counted_alloc(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
// The sized forms ignore the size, because frees are not counted.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

double micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The calling thread's processor time: unlike the wall time it leaves out waiting for a
// processor, which dominates on a loaded machine.
double thread_cpu_micros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Converts to microseconds; for example, 2 s and 500000 ns give 2000500 us.
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

int first_build() {
    double build_us = 0, cpu_us = 0;
    const auto start = Clock::now();
    auto thread =
        varnek::spawn_named_thread(std::string(varnek::CONTEXT_THREAD_NAME),
                                   varnek::CONTEXT_THREAD_STACK_SIZE, [&build_us, &cpu_us] {
                                       // The build is timed inside the new thread, so build_us
                                       // leaves out thread start-up; joined_us covers it.
                                       const auto begun = Clock::now();
                                       const double cpu_begun = thread_cpu_micros();
                                       varnek::AppContext context = varnek::build_app_context();
                                       cpu_us = thread_cpu_micros() - cpu_begun;
                                       build_us = micros(Clock::now() - begun);
                                       return context;
                                   });
    // The process exits with status 1 when the thread could not be spawned.
    if (!thread)
        return 1;
    const std::optional<varnek::AppContext> context = join_thread(std::move(thread).value());
    const double joined_us = micros(Clock::now() - start);
    std::printf("first build %.1f us (processor time %.1f us); thread start to join %.1f us\n",
                build_us, cpu_us, joined_us);
    // The status is 0 only when the join handed back a context.
    return context ? 0 : 1;
}

int untimed_builds(int count) {
    // The built contexts are dropped at once; nothing is timed or printed, so an instruction count
    // covers little besides the builds.
    std::thread([count] {
        for (int i = 0; i < count; ++i)
            varnek::build_app_context();
    }).join();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--first")
        return first_build();
    if (argc > 2 && std::string_view(argv[1]) == "--builds")
        return untimed_builds(std::max(0, std::atoi(argv[2])));
    // At least one run, so that build_us.front() and the percentiles never read an empty vector;
    // the default is 500.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    std::vector<double> build_us, drop_us;
    std::size_t first_allocations = 0, first_bytes = 0, steady_allocations = 0, steady_bytes = 0;

    // One thread, as the launcher's context thread; its first build also draws the hash keys.
    std::thread([&] {
        for (int i = 0; i < runs; ++i) {
            // The difference around the build counts the allocations of build_app_context, plus
            // any made while moving its result into the optional.
            const std::size_t before = allocations.load(), before_bytes = allocated_bytes.load();
            const auto start = Clock::now();
            auto context = std::make_optional(varnek::build_app_context());
            const auto built = Clock::now();
            const std::size_t count = allocations.load() - before;
            const std::size_t bytes = allocated_bytes.load() - before_bytes;
            // The context is dropped here so the release time is measured apart from the build.
            // Frees do not change the counts.
            context.reset();
            const auto dropped = Clock::now();
            if (i == 0) {
                first_allocations = count;
                first_bytes = bytes;
            }
            // This is overwritten on each run, so it reports the last build.
            steady_allocations = count;
            steady_bytes = bytes;
            build_us.push_back(std::chrono::duration<double, std::micro>(built - start).count());
            drop_us.push_back(std::chrono::duration<double, std::micro>(dropped - built).count());
        }
    }).join();

    auto percentile = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        // Takes the element at p*(n-1), rounded down: with 500 runs, p 0.9 picks index 449. The
        // vector is a copy, so sorting leaves build_us in run order.
        return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
    };
    std::printf("build_app_context, %d runs on one thread\n", runs);
    std::printf("  build   median %9.1f us   p10 %9.1f us   p90 %9.1f us   first %9.1f us\n",
                percentile(build_us, 0.5), percentile(build_us, 0.1), percentile(build_us, 0.9),
                build_us.front());
    std::printf("  release median %9.1f us\n", percentile(drop_us, 0.5));
    std::printf("  allocations per build: %zu (%zu bytes); first build: %zu (%zu bytes)\n",
                steady_allocations, steady_bytes, first_allocations, first_bytes);
    return 0;
}
