// Times one build_app_context and counts its allocations. Prints figures; asserts nothing.
//
//   varnek_context_bench [runs]

#include "src/context/app_context.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> allocated_bytes{0};

void* counted_alloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    allocated_bytes.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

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
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    std::vector<double> build_us, drop_us;
    std::size_t first_allocations = 0, first_bytes = 0, steady_allocations = 0, steady_bytes = 0;

    // One thread, as the launcher's context thread; its first build also draws the hash keys.
    std::thread([&] {
        using Clock = std::chrono::steady_clock;
        for (int i = 0; i < runs; ++i) {
            const std::size_t before = allocations.load(), before_bytes = allocated_bytes.load();
            const auto start = Clock::now();
            auto context = std::make_optional(varnek::build_app_context());
            const auto built = Clock::now();
            const std::size_t count = allocations.load() - before;
            const std::size_t bytes = allocated_bytes.load() - before_bytes;
            context.reset();
            const auto dropped = Clock::now();
            if (i == 0) {
                first_allocations = count;
                first_bytes = bytes;
            }
            steady_allocations = count;
            steady_bytes = bytes;
            build_us.push_back(std::chrono::duration<double, std::micro>(built - start).count());
            drop_us.push_back(std::chrono::duration<double, std::micro>(dropped - built).count());
        }
    }).join();

    auto percentile = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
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
