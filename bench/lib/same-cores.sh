# Sourced by the benchmarks that time our program beside a peer on a machine others may load:
# TQP_BENCH_CPUS (a taskset list such as 8-14) gives both programs the same processors. Sets
# CORES to the number of processors they get; on_cores runs a command on them. load prints
# the machine's load averages, to be said beside every figure.
if [ -n "${TQP_BENCH_CPUS:-}" ]; then
  CORES=$(taskset -c "$TQP_BENCH_CPUS" nproc)
  on_cores() { taskset -c "$TQP_BENCH_CPUS" "$@"; }
else
  CORES=$(nproc)
  on_cores() { "$@"; }
fi
load() { sed 's/^\([^ ]* [^ ]* [^ ]*\).*/\1/' /proc/loadavg; }
