// What the start-up's bundle pipeline costs: reading the encrypted file, decrypting it, checking every
// entry and building the bundle, on a synthetic bundle of 256 MB (--bundle-mb N for another size) of 1024
// entries, against the reference: one thread decrypting the same bytes with EVP, in memory (pure cipher
// speed, no file, no checks). Both run in this process. There are two pairs, which differ only in where
// the plaintext goes:
//
//   touched  the headline. The reference writes into a buffer touched once at set-up; the pipeline is
//            handed a buffer touched once at set-up too, and takes it back from the built bundle after
//            each iteration (a move: the same memory every time, never a copy). Everything else is what
//            the game does.
//   fresh    for information. Each iteration gets newly allocated memory, the way the game's one load
//            does: the pipeline its own, the reference a ByteBuffer of the same size. Both pay the kernel
//            for zeroing every page on first touch.
//
// Beside them, what fresh memory itself costs on this machine: touching the pages of a new buffer of the
// bundle's size (huge pages where the kernel gives them). On the virtual machine this was tuned on, that
// swings from run to run by a factor of hundreds (its host takes back memory the guest leaves free and
// gives it again slowly), which is why the headline keeps it out of both sides. The lines to read are
//     ratio (reference time / pipeline time): R   (target >= 1.0)
//     one thread: ratio ...                        (the pipeline on one thread; it needs no free cores)
// followed by the fresh pair's ratio, the fresh memory's cost and the pipeline's peak heap and peak
// resident growth against the bundle's size in the fresh pair, as the game loads (the ciphertext must
// not be held beside the plaintext, so the target is about 1.0). The file is read from the page cache:
// a first start from a cold disk adds the disk's time. threads:0 is the pipeline's own choice, as the
// game runs it; the touched pair also runs on 1, 2, 4 and 8 threads, to show how it scales (its CPU
// column is that of all threads); --chunk-kb N and --slice-kb N override its chunk and slice sizes.
//
// On a shared machine run --benchmark_repetitions=5: the summary then gives each row's median, min and
// max, and the load average before and after.

#include "engine/bundle/Bundle.hpp"
#include "engine/bundle/BundleLoader.hpp"
#include "engine/crypto/Aes.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// Live heap bytes, to see how much the pipeline holds at its peak.
namespace {
std::atomic<long long> s_live{0};
std::atomic<long long> s_peak{0};
void Count(void* p) {
    const long long now = s_live.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    long long peak = s_peak.load();
    while (now > peak && !s_peak.compare_exchange_weak(peak, now)) {
    }
}
void* Allocate(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    Count(p);
    return p;
}
void Free(void* p) {
    if (p)
        s_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    return Allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    return Allocate(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    Free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    Free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}
// the large buffers of the pipeline are aligned to huge pages
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t align) {
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<std::size_t>(align), size ? size : 1) != 0)
        throw std::bad_alloc();
    Count(p);
    return p;
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t align) {
    return operator new[](size, align);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept {
    Free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    Free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Free(p);
}

namespace {

const eng::crypto::Key128 kKey = {0x4c, 0x6f, 0x6f, 0x4c, 0x69, 0x6e, 0x65, 0x2d,
                                  0x62, 0x65, 0x6e, 0x63, 0x68, 0x2d, 0x31, 0x21};
const eng::crypto::Block kIv = {'0', '1', '2', '3', '4', '5', '6', '7',
                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

struct Fixture {
    std::filesystem::path m_file;
    eng::ByteBuffer m_ciphertext;  ///< the reference decrypts these
    eng::ByteBuffer m_output;      ///< and writes here in the touched pair
    eng::ByteBuffer m_destination; ///< where the pipeline writes in the touched pair
    std::size_t m_entries = 1024;
    long long m_peakOverBaseline = 0;
    long long m_residentPeak = -1;
};
Fixture* s_fixture = nullptr;
std::size_t s_chunkBytes = 0; // 0: the pipeline's own choice
std::size_t s_sliceBytes = 0; // 0: the pipeline's own choice

/// A "Vm…:" figure of /proc/self/status in bytes, or -1.
long long StatusBytes(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long long kb = -1;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0)
            kb = std::atoll(line + n);
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}

/// Starts the peak resident size afresh from the current one; false where the kernel does not allow it.
bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

/// The machine's load average over the last minute, as /proc/loadavg gives it, or "?".
std::string LoadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    if (!f)
        return "?";
    char line[128] = {};
    const bool ok = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!ok)
        return "?";
    std::string text(line);
    return text.substr(0, text.find(' '));
}

/// Writes to every 4 KiB page of a buffer, so that each is faulted in (and zeroed by the kernel) once.
void TouchPages(eng::ByteBuffer& b) {
    for (std::size_t i = 0; i < b.Size(); i += 4096)
        b.Data()[i] = 1;
    benchmark::DoNotOptimize(b.Data());
    benchmark::ClobberMemory();
}

void Build(std::size_t megabytes) {
    auto* f = new Fixture();
    const std::size_t entryBytes = megabytes * (std::size_t{1} << 20) / f->m_entries;
    eng::BundleWriter writer;
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (std::size_t i = 0; i < f->m_entries; ++i) {
        std::string bytes(entryBytes + i % 7, '\0'); // lengths off the block size, as real files are
        for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
            state += 0x9e3779b97f4a7c15ull;
            std::uint64_t z = (state ^ (state >> 30)) * 0xbf58476d1ce4e5b9ull;
            std::memcpy(bytes.data() + k, &z, 8);
        }
        if (!writer.Add("data/entry-" + std::to_string(i) + ".bin", std::move(bytes), i == 0)) {
            std::fputs("bundle_bench: cannot add an entry\n", stderr);
            std::exit(1);
        }
    }
    f->m_ciphertext = writer.Write();
    if (!eng::crypto::EncryptCbc(f->m_ciphertext.Span(), kKey, kIv)) {
        std::fputs("bundle_bench: encryption failed\n", stderr);
        std::exit(1);
    }
    f->m_file = std::filesystem::temp_directory_path() / ("looline-bundle-bench-" + std::to_string(getpid()));
    std::ofstream out(f->m_file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f->m_ciphertext.Data()),
              static_cast<std::streamsize>(f->m_ciphertext.Size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "bundle_bench: cannot write %s\n", f->m_file.c_str());
        std::exit(1);
    }
    // touched once here, never given back: neither side of the headline pays page faults
    f->m_output = eng::ByteBuffer(f->m_ciphertext.Size());
    std::memset(f->m_output.Data(), 0, f->m_output.Size());
    f->m_destination = eng::ByteBuffer(f->m_ciphertext.Size());
    std::memset(f->m_destination.Data(), 0, f->m_destination.Size());
    s_fixture = f;
}

/// One thread of EVP decrypting the whole ciphertext into `to`.
bool ReferenceDecrypt(EVP_CIPHER_CTX* ctx, const eng::ByteBuffer& from, std::uint8_t* to) {
    EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey.data(), kIv.data());
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int written = 0;
    // the size fits an int for every size this benchmark is run with (checked in main)
    EVP_DecryptUpdate(ctx, to, &written, from.Data(), static_cast<int>(from.Size()));
    int tail = 0;
    EVP_DecryptFinal_ex(ctx, to + written, &tail);
    benchmark::DoNotOptimize(to);
    return static_cast<std::size_t>(written + tail) == from.Size();
}

void BM_ReferenceTouched(benchmark::State& state) {
    Fixture& f = *s_fixture;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state)
        if (!ReferenceDecrypt(ctx, f.m_ciphertext, f.m_output.Data()))
            state.SkipWithError("the reference decryption failed");
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.m_ciphertext.Size()));
}

void BM_ReferenceFresh(benchmark::State& state) {
    Fixture& f = *s_fixture;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        eng::ByteBuffer out(f.m_ciphertext.Size());
        if (!ReferenceDecrypt(ctx, f.m_ciphertext, out.Data()))
            state.SkipWithError("the reference decryption failed");
        // giving the memory back is no part of decrypting
        state.PauseTiming();
        out.Release();
        state.ResumeTiming();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.m_ciphertext.Size()));
}

void BM_FreshMemory(benchmark::State& state) {
    Fixture& f = *s_fixture;
    for (auto _ : state) {
        eng::ByteBuffer b(f.m_ciphertext.Size());
        TouchPages(b);
        state.PauseTiming();
        b.Release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.m_ciphertext.Size()));
}

eng::BundleDecryptOptions PipelineOptions(int threads) {
    eng::BundleDecryptOptions options;
    options.m_key = kKey;
    options.m_iv = kIv;
    options.m_threads = threads;
    options.m_chunkBytes = s_chunkBytes;
    options.m_sliceBytes = s_sliceBytes;
    return options;
}

/// The pipeline into the buffer touched at set-up, taken back from the built bundle after each iteration.
void BM_PipelineTouched(benchmark::State& state) {
    Fixture& f = *s_fixture;
    const eng::BundleDecryptOptions options = PipelineOptions(static_cast<int>(state.range(0)));
    const std::uint8_t* const memory = f.m_destination.Data();
    long long extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long long baseline = s_live.load();
        s_peak = baseline;
        state.ResumeTiming();
        auto decrypted = eng::DecryptBundleFile(f.m_file, options, f.m_destination);
        if (!decrypted) {
            state.SkipWithError(decrypted.ErrorText().c_str());
            break;
        }
        eng::DecryptedBundle d = decrypted.TakeValue();
        // not const, unlike the game's, only so that the memory can be taken back below
        auto bundle = std::make_shared<eng::Bundle>(std::move(d.m_plaintext), std::move(d.m_index),
                                                    std::move(d.m_label));
        benchmark::DoNotOptimize(bundle->Find("data/entry-0.bin"));
        extra = std::max(extra, s_peak.load() - baseline);
        state.PauseTiming();
        f.m_destination = std::move(*bundle).TakePlaintext();
        bundle.reset();
        if (f.m_destination.Data() != memory) {
            state.SkipWithError("the pipeline did not keep to the buffer it was given");
            break;
        }
        state.ResumeTiming();
    }
    // what the pipeline allocates besides the buffer it was given: the entry table and small change
    state.counters["extra_heap_over_bundle"] =
        static_cast<double>(extra) / static_cast<double>(f.m_ciphertext.Size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.m_ciphertext.Size()));
}

/// The pipeline into fresh memory of its own, as the game's one load runs it.
void BM_PipelineFresh(benchmark::State& state) {
    Fixture& f = *s_fixture;
    const eng::BundleDecryptOptions options = PipelineOptions(static_cast<int>(state.range(0)));
    long long peak = 0;
    long long residentPeak = -1;
    for (auto _ : state) {
        state.PauseTiming();
        const long long baseline = s_live.load();
        s_peak = baseline;
        // the resident size, beside the heap: what the process holds, whoever allocated it
        const long long residentBefore = ResetPeakResident() ? StatusBytes("VmRSS:") : -1;
        state.ResumeTiming();
        auto decrypted = eng::DecryptBundleFile(f.m_file, options);
        if (!decrypted) {
            state.SkipWithError(decrypted.ErrorText().c_str());
            break;
        }
        eng::DecryptedBundle d = decrypted.TakeValue();
        auto bundle = std::make_shared<const eng::Bundle>(std::move(d.m_plaintext), std::move(d.m_index),
                                                          std::move(d.m_label));
        benchmark::DoNotOptimize(bundle->Find("data/entry-0.bin"));
        peak = std::max(peak, s_peak.load() - baseline);
        state.PauseTiming();
        if (const long long hwm = StatusBytes("VmHWM:"); residentBefore >= 0 && hwm >= 0)
            residentPeak = std::max(residentPeak, hwm - residentBefore);
        // the game keeps its bundle for the whole run: giving the memory back is no part of loading
        bundle.reset();
        state.ResumeTiming();
    }
    f.m_peakOverBaseline = std::max(f.m_peakOverBaseline, peak);
    f.m_residentPeak = std::max(f.m_residentPeak, residentPeak);
    state.counters["peak_over_bundle"] =
        static_cast<double>(peak) / static_cast<double>(f.m_ciphertext.Size());
    if (residentPeak >= 0)
        state.counters["rss_over_bundle"] =
            static_cast<double>(residentPeak) / static_cast<double>(f.m_ciphertext.Size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.m_ciphertext.Size()));
}

/// A row's real time in ms (the unit every run is registered with): the median of its repetitions with their
/// min and max, or its one run.
struct Figure {
    double m_median = -1;
    double m_min = -1;
    double m_max = -1;
};

/// Keeps the real time of each run by name, so that main can print the ratios and the summary.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            Figure& figure = m_figures[name];
            const double t = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    figure.m_median = t;
                else if (run.aggregate_name == "min")
                    figure.m_min = t;
                else if (run.aggregate_name == "max")
                    figure.m_max = t;
            } else if (figure.m_median < 0) {
                figure = {t, t, t};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Figure> m_figures;
};

/// Min and max of the repetitions beside the median (the library gives mean, median and spread).
benchmark::internal::Benchmark* WithRange(benchmark::internal::Benchmark* b) {
    return b
        ->ComputeStatistics(
            "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics(
            "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = 256;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--bundle-mb=", 12) == 0)
            megabytes = static_cast<std::size_t>(std::atol(argv[i] + 12));
        else if (std::strncmp(argv[i], "--chunk-kb=", 11) == 0)
            s_chunkBytes = static_cast<std::size_t>(std::atol(argv[i] + 11)) << 10;
        else if (std::strncmp(argv[i], "--slice-kb=", 11) == 0)
            s_sliceBytes = static_cast<std::size_t>(std::atol(argv[i] + 11)) << 10;
        else
            rest.push_back(argv[i]);
    }
    if (megabytes == 0 || megabytes > 1500) {
        std::fputs("bundle_bench: --bundle-mb takes 1 to 1500\n", stderr);
        return 2;
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    const std::string loadBefore = LoadAverage();
    Build(megabytes);
    const int threads = eng::crypto::DefaultCryptoThreads();
    WithRange(benchmark::RegisterBenchmark("reference/evp_decrypt_one_thread/touched", BM_ReferenceTouched));
    // the headline as the game runs it (threads:0, its own choice), then on fixed thread counts
    WithRange(benchmark::RegisterBenchmark("pipeline/read_decrypt_verify_build/touched", BM_PipelineTouched)
                  ->Arg(0)
                  ->Arg(1)
                  ->Arg(2)
                  ->Arg(4)
                  ->Arg(threads)
                  ->ArgName("threads")
                  // the file's pages and the caches in the same state for every thread count
                  ->MinWarmUpTime(1.0)
                  // CPU: of all threads, so that a pipeline waiting for cores shows as real time well
                  // above CPU / threads
                  ->MeasureProcessCPUTime());
    WithRange(benchmark::RegisterBenchmark("reference/evp_decrypt_one_thread/fresh", BM_ReferenceFresh));
    WithRange(benchmark::RegisterBenchmark("pipeline/read_decrypt_verify_build/fresh", BM_PipelineFresh)
                  ->Arg(0)
                  ->ArgName("threads")
                  ->MinWarmUpTime(1.0)
                  ->MeasureProcessCPUTime());
    WithRange(benchmark::RegisterBenchmark("fresh_memory/touch_new_pages", BM_FreshMemory));
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::error_code ec;
    std::filesystem::remove(s_fixture->m_file, ec);
    // by the start of the name: the options a run was registered with follow it
    auto figure = [&](const std::string& prefix) {
        for (const auto& [name, value] : collector.m_figures)
            if (name.rfind(prefix, 0) == 0 && value.m_median > 0)
                return value;
        return Figure{};
    };
    const Figure reference = figure("reference/evp_decrypt_one_thread/touched/");
    const Figure pipeline = figure("pipeline/read_decrypt_verify_build/touched/threads:0/");
    const Figure oneThread = figure("pipeline/read_decrypt_verify_build/touched/threads:1/");
    const Figure referenceFresh = figure("reference/evp_decrypt_one_thread/fresh/");
    const Figure pipelineFresh = figure("pipeline/read_decrypt_verify_build/fresh/threads:0/");
    const Figure fresh = figure("fresh_memory/touch_new_pages/");

    std::printf("\nbundle: %zu MB in %zu entries; the pipeline's own choice (threads:0) here: %d threads\n",
                megabytes, s_fixture->m_entries, eng::BundleDecryptThreads(s_fixture->m_ciphertext.Size()));
    std::printf("load average (1 min): %s before, %s after\n", loadBefore.c_str(), LoadAverage().c_str());
    std::printf("%-46s %10s %10s %10s\n", "real time, ms", "median", "min", "max");
    const std::pair<const char*, Figure> rows[] = {
        {"reference, into a touched buffer", reference},
        {"pipeline (threads:0), into a touched buffer", pipeline},
        {"pipeline (threads:1), into a touched buffer", oneThread},
        {"reference, into fresh memory", referenceFresh},
        {"pipeline (threads:0), into fresh memory", pipelineFresh},
        {"fresh memory alone: touching its pages", fresh},
    };
    for (const auto& [what, f] : rows)
        if (f.m_median > 0)
            std::printf("%-46s %10.2f %10.2f %10.2f\n", what, f.m_median, f.m_min, f.m_max);
    if (reference.m_median > 0 && pipeline.m_median > 0)
        std::printf("ratio (reference time / pipeline time): %.2f   (target >= 1.0)\n",
                    reference.m_median / pipeline.m_median);
    // less sensitive to the machine's load than the figure above, which needs free cores
    if (reference.m_median > 0 && oneThread.m_median > 0)
        std::printf("one thread: ratio (reference time / pipeline time on one thread): %.2f\n",
                    reference.m_median / oneThread.m_median);
    if (referenceFresh.m_median > 0 && pipelineFresh.m_median > 0)
        std::printf(
            "fresh memory on both sides: ratio %.2f   (information: the machine's page zeroing is in both)\n",
            referenceFresh.m_median / pipelineFresh.m_median);
    if (fresh.m_median > 0)
        std::printf("fresh memory: touching %zu MB of new pages takes %.2f ms (median)\n", megabytes,
                    fresh.m_median);
    if (pipelineFresh.m_median > 0)
        std::printf(
            "pipeline peak heap / bundle size (fresh memory): %.3f   (%lld of %zu bytes; target about 1.0)\n",
            static_cast<double>(s_fixture->m_peakOverBaseline) /
                static_cast<double>(s_fixture->m_ciphertext.Size()),
            s_fixture->m_peakOverBaseline, s_fixture->m_ciphertext.Size());
    if (pipelineFresh.m_median > 0 && s_fixture->m_residentPeak >= 0)
        std::printf("pipeline peak resident growth / bundle size (fresh memory): %.3f\n",
                    static_cast<double>(s_fixture->m_residentPeak) /
                        static_cast<double>(s_fixture->m_ciphertext.Size()));
    return 0;
}
