// Reading a 16384-channel Amptek file: parsing from a memory buffer, reading
// the file from disk (POSIX read against a stream), the whole reader with its
// redraw, and beside them a plain std::from_chars loop over the same buffer as
// the yardstick for the count loop.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/io/spectrum_import.h"
#include "core/session/session.h"

namespace {

constexpr int kValues = 16384;

// A gamma spectrum of 16384 channels as an Amptek analyser writes it: CRLF,
// header and configuration sections, counts from a few to some ten thousand.
const std::string& amptekText() {
  static const std::string text = [] {
    std::string s =
        "<<PMCA SPECTRUM>>\r\nTAG - live_data_rev0\r\nDESCRIPTION - benchmark\r\nGAIN - 20\r\n"
        "THRESHOLD - 0\r\nLIVE_MODE - 0\r\nPRESET_TIME - 3600\r\nLIVE_TIME - 3598.4\r\n"
        "REAL_TIME - 3600.0\r\nSTART_TIME - 06/11/2024 09:30:00\r\nSERIAL_NUMBER - 1234\r\n"
        "<<CALIBRATION>>\r\nLABEL - keV\r\n1200 351.9\r\n14200 2614.5\r\n<<DATA>>\r\n";
    std::uint32_t noise = 12345;
    for (int ch = 1; ch <= kValues; ++ch) {
      const double continuum = 9000.0 * std::exp(-ch / 2500.0) + 40.0;
      const double peaks = 12000.0 * std::exp(-std::pow((ch - 1200) / 4.0, 2)) +
                           6000.0 * std::exp(-std::pow((ch - 5000) / 6.0, 2)) +
                           900.0 * std::exp(-std::pow((ch - 14200) / 9.0, 2));
      noise = noise * 1664525u + 1013904223u;
      const double scatter = ((noise >> 16) % 200) / 100.0 - 1.0;
      const double v = continuum + peaks;
      s += std::to_string(static_cast<long>(v + scatter * std::sqrt(v))) + "\r\n";
    }
    s += "<<END>>\r\n<<DP5 CONFIGURATION>>\r\nMCAC=16384;\r\n<<DP5 CONFIGURATION END>>\r\n";
    return s;
  }();
  return text;
}

// The benchmark file on disk, written once.
const std::string& amptekFile() {
  static const std::string path = [] {
    const auto p = std::filesystem::temp_directory_path() / "spk_bench_read_16384.mca";
    std::ofstream(p, std::ios::binary) << amptekText();
    return p.string();
  }();
  return path;
}

// Throughput in bytes of the file; the time column is the time per file.
void perFile(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ParseMemory(benchmark::State& state) {
  const std::string& text = amptekText();
  for (auto _ : state) {
    auto o = spk::parseSpectrum(text, "mca");
    if (!o.ok || o.spectrum.counts.size() != kValues) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(o.spectrum.counts.data());
  }
  perFile(state, text.size());
}
BENCHMARK(BM_ParseMemory);

// The yardstick: the count lines alone, one std::from_chars per line.
void BM_FromCharsLoop(benchmark::State& state) {
  const std::string& text = amptekText();
  const std::size_t start = text.find("<<DATA>>\r\n") + 10;
  std::vector<std::int32_t> counts;
  for (auto _ : state) {
    counts.clear();
    counts.reserve(kValues);
    const char* p = text.data() + start;
    const char* const end = text.data() + text.size();
    while (p < end) {
      std::int32_t v = 0;
      const auto r = std::from_chars(p, end, v);
      if (r.ec != std::errc{}) break;  // "<<END>>"
      counts.push_back(v);
      p = r.ptr;
      while (p < end && (*p == '\r' || *p == '\n')) ++p;
    }
    if (counts.size() != kValues) state.SkipWithError("loop failed");
    benchmark::DoNotOptimize(counts.data());
  }
  perFile(state, text.size());
}
BENCHMARK(BM_FromCharsLoop);

void BM_ReadWholeFile(benchmark::State& state) {
  const std::string& path = amptekFile();
  std::string data;
  for (auto _ : state) {
    if (!spk::readWholeFile(path, data)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data.data());
  }
  perFile(state, amptekText().size());
}
BENCHMARK(BM_ReadWholeFile);

// The same file through a stream, for comparison.
void BM_ReadIfstream(benchmark::State& state) {
  const std::string& path = amptekFile();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string data = s.str();
    benchmark::DoNotOptimize(data.data());
  }
  perFile(state, amptekText().size());
}
BENCHMARK(BM_ReadIfstream);

void BM_ReadFileAndParse(benchmark::State& state) {
  const std::string& path = amptekFile();
  std::string data;
  for (auto _ : state) {
    if (!spk::readWholeFile(path, data)) state.SkipWithError("read failed");
    auto o = spk::parseSpectrum(data, "mca");
    if (!o.ok) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(o.spectrum.counts.data());
  }
  perFile(state, amptekText().size());
}
BENCHMARK(BM_ReadFileAndParse);

// The main window's reader as a whole: file, parse, commit and the redraw of
// 16385 channels into the display list.
void BM_Adatbeo(benchmark::State& state) {
  const std::filesystem::path path = amptekFile();
  spk::Session s;
  s.fileType = "mca";
  s.form1["Text1"].caption = path.parent_path().string() + "/";
  s.form1["Text2"].caption = path.filename().string();
  for (auto _ : state) {
    if (!spk::form1::adatbeo(s)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(s.spectrumCounts.data());
  }
  perFile(state, amptekText().size());
}
BENCHMARK(BM_Adatbeo);

}  // namespace

BENCHMARK_MAIN();
