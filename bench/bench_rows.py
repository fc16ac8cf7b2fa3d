"""One table format for the benchmarks whose goals are a ratio to a reference measured in the same run.

    import sys; sys.path.insert(0, "<repo>/bench"); import bench_rows
    bench_rows.row("MCP awake_status p50", 0.41, "ms", reference=0.8, reference_name="open connection",
                   goal=lambda ratio, value: value <= 1.0, goal_text="<= 1 ms")
    ...
    sys.exit(bench_rows.status())

A row whose reference is None shows no ratio; a goal may look at the ratio, the value or both.
A row that cannot be measured here is skipped with its reason and does not fail the run.
"""

_missed = []


def row(name, value, unit, reference=None, reference_name="", goal=None, goal_text=""):
    ratio = value / reference if reference else None
    good = goal(ratio, value) if goal else True
    ref = f"{reference:.3g} {unit} ({reference_name})" if reference is not None else "-"
    shown_ratio = f"{ratio:.2f}x" if ratio is not None else "-"
    mark = "ok" if good else "MISSED"
    print(f"{name:<52} {value:>10.3g} {unit:<4} ref {ref:<36} {shown_ratio:>8}  goal {goal_text:<14} {mark}",
          flush=True)
    if not good:
        _missed.append(name)
    return good


def skipped(name, reason):
    print(f"{name:<52} skipped: {reason}", flush=True)


def status():
    if _missed:
        print("goals missed: " + ", ".join(_missed), flush=True)
        return 1
    return 0
