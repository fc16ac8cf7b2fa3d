// Reading and writing JSON at the sizes the system meets: one MCP message per request, and a large
// document (about 1 MB) as an upper bound for tool results and client configuration files.
#include <benchmark/benchmark.h>

#include <string>

#include "core/json_value.h"

namespace solvane {
namespace {

const std::string kMcpMessage =
    R"({"jsonrpc":"2.0","id":42,"method":"tools/call","params":{"name":"keep_awake",)"
    R"("arguments":{"minutes":90,"reason":"Long build \u2014 don't sleep","until_downloads_finish":false,)"
    R"("while_pid":12345,"display":true},"_meta":{"progressToken":"abc/123"}}})";

// About 1 MB of objects with strings, numbers, flags and nested arrays.
std::string largeDocument() {
  JSONValue::Array items;
  for (size_t size = 0, j = 0; size < 1'000'000; ++j) {
    JSONValue item = JSONValue::object({
        {"id", j},
        {"name", "session " + std::to_string(j) + " caf\u00e9/\u65e5\u672c"},
        {"ratio", j / 7.0},
        {"active", j % 2 == 0},
        {"tags", JSONValue::array({"agent", "download", nullptr, 1e-7 * static_cast<double>(j)})},
    });
    size += item.jsonLine().size() + 1;
    items.push_back(std::move(item));
  }
  return JSONValue(std::move(items)).jsonLine();
}

void BM_ParseMcpMessage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(JSONValue::parse(kMcpMessage));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMcpMessage.size()));
}
BENCHMARK(BM_ParseMcpMessage);

void BM_WriteMcpMessage(benchmark::State& state) {
  const JSONValue message = JSONValue::parse(kMcpMessage);
  for (auto _ : state) benchmark::DoNotOptimize(message.jsonLine());
}
BENCHMARK(BM_WriteMcpMessage);

void BM_ParseLargeDocument(benchmark::State& state) {
  const std::string text = largeDocument();
  for (auto _ : state) benchmark::DoNotOptimize(JSONValue::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseLargeDocument)->Unit(benchmark::kMillisecond);

void BM_WriteLargeDocument(benchmark::State& state) {
  const std::string text = largeDocument();
  const JSONValue document = JSONValue::parse(text);
  for (auto _ : state) benchmark::DoNotOptimize(document.jsonLine());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WriteLargeDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace solvane
