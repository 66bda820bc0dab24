# Sourced by the build and test scripts: tolvex_jobs prints how many compile or test jobs to run side by side.
# TOLVEX_JOBS when set; otherwise the processors this shell may run on (nproc), no more than its control
# group's processor quota allows, and no more than the memory left holds at kTolvexJobMiB a job (a compile of
# the largest sources takes up to about 0.5 GiB, a link or a sanitizer build more). A machine that reports
# more processors than it gives, or less memory than a job per processor, would otherwise run so many
# compilers at once that they evict each other's pages and the build crawls.
kTolvexJobMiB=1536

# The first of the files that holds a number (a limit of "max" or -1 is no limit), or nothing.
tolvex_first_number() {
  local f v
  for f in "$@"; do
    [ -r "$f" ] || continue
    read -r v _ < "$f" || continue
    if [[ "$v" =~ ^[0-9]+$ ]]; then
      echo "$v"
      return
    fi
  done
}

tolvex_jobs() {
  if [ -n "${TOLVEX_JOBS:-}" ]; then
    echo "$TOLVEX_JOBS"
    return
  fi
  local n quota period cap memKiB limit
  n=$(nproc)
  # processor quota and period, both from cgroup v2's "cpu.max" or both from v1's two files
  if [ -r /sys/fs/cgroup/cpu.max ]; then
    read -r quota period < /sys/fs/cgroup/cpu.max || true
  else
    quota=$(tolvex_first_number /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(tolvex_first_number /sys/fs/cgroup/cpu/cpu.cfs_period_us)
  fi
  if [[ "${quota:-}" =~ ^[0-9]+$ ]] && [[ "${period:-}" =~ ^[0-9]+$ ]] && [ "$period" -gt 0 ]; then
    cap=$(((quota + period - 1) / period))
    [ "$cap" -ge 1 ] && [ "$cap" -lt "$n" ] && n=$cap
  fi
  # memory: what the system has available, and no more than the control group's limit leaves
  memKiB=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null)
  limit=$(tolvex_first_number /sys/fs/cgroup/memory.max /sys/fs/cgroup/memory/memory.limit_in_bytes)
  if [ -n "$limit" ]; then
    local used
    used=$(tolvex_first_number /sys/fs/cgroup/memory.current /sys/fs/cgroup/memory/memory.usage_in_bytes)
    limit=$(((limit - ${used:-0}) / 1024))
    if [ -z "$memKiB" ] || [ "$limit" -lt "$memKiB" ]; then memKiB=$limit; fi
  fi
  if [[ "${memKiB:-}" =~ ^-?[0-9]+$ ]]; then
    cap=$((memKiB / (kTolvexJobMiB * 1024)))
    [ "$cap" -lt 1 ] && cap=1
    [ "$cap" -lt "$n" ] && n=$cap
  fi
  echo "$n"
}
