#!/usr/bin/env bash
# The while_agents tick of a build folder ($1) as goal rows: the CPU time of one tick (the /proc walk and
# one sample) over a fixture /proc of 2,400 processes, beside the same walk reading every process's
# status file for its uid, measured in the same run; and the two on this machine's own /proc.
set -euo pipefail
build=${1:-build/bench}
bench="$build/bench/agent_activity_bench"
[[ -x "$bench" ]] || { echo "agent_activity_bench: $bench is not built" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_filter='AgentTick' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null

exec /usr/bin/python3 - "$out" "$(dirname "$0")" <<'PY'
import json, sys
sys.path.insert(0, sys.argv[2])
import bench_rows

medians = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        medians[b["run_name"].removeprefix("BM_AgentTick")] = b

def cpu_ms(name):
    return medians[name]["cpu_time"]  # reported in milliseconds

fixture = int(medians["FixtureByOwner"]["processes"])
bench_rows.row(f"while_agents tick, fixture /proc (2,400; {fixture} the user's)", cpu_ms("FixtureByOwner"), "ms",
               reference=cpu_ms("FixtureByStatus"), reference_name="walk reading status",
               goal=lambda ratio, value: value <= 20.0, goal_text="<= 20 ms CPU")
procs = int(medians["ProcByOwner"]["processes"])
bench_rows.row(f"while_agents tick, this /proc ({procs} the user's)", cpu_ms("ProcByOwner"), "ms",
               reference=cpu_ms("ProcByStatus"), reference_name="walk reading status")
sys.exit(bench_rows.status())
PY
