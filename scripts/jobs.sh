# Sourced by the build and test scripts: tolvex_jobs prints how many compile or test jobs to run side by side.
# TOLVEX_JOBS when set; otherwise the processors this shell may run on (nproc), no more than its control
# group's processor quota allows, and no more than the memory left holds at kTolvexJobMiB a job (a compile of
# the largest sources takes up to about 0.5 GiB, a link or a sanitizer build more). A machine that reports
# more processors than it gives, or less memory than a job per processor, would otherwise run so many
# compilers at once that they evict each other's pages and the build crawls.
kTolvexJobMiB=1536

# The number the file starts with, or nothing when it is missing or holds none (a limit of "max" or -1 is
# no limit).
tolvex_file_number() {
  local v
  [ -r "$1" ] || return 0
  read -r v _ < "$1" || return 0
  if [[ "$v" =~ ^[0-9]+$ ]]; then echo "$v"; fi
}

tolvex_jobs() {
  if [ -n "${TOLVEX_JOBS:-}" ]; then
    echo "$TOLVEX_JOBS"
    return
  fi
  local n quota period cap memKiB limit used
  n=$(nproc)
  # processor quota and period, both from cgroup v2's "cpu.max" or both from v1's two files
  if [ -r /sys/fs/cgroup/cpu.max ]; then
    read -r quota period < /sys/fs/cgroup/cpu.max || true
  else
    quota=$(tolvex_file_number /sys/fs/cgroup/cpu/cpu.cfs_quota_us)
    period=$(tolvex_file_number /sys/fs/cgroup/cpu/cpu.cfs_period_us)
  fi
  if [[ "${quota:-}" =~ ^[0-9]+$ ]] && [[ "${period:-}" =~ ^[0-9]+$ ]] && [ "$period" -gt 0 ]; then
    cap=$(((quota + period - 1) / period))
    [ "$cap" -ge 1 ] && [ "$cap" -lt "$n" ] && n=$cap
  fi
  # memory: what the system has available, and no more than the control group's limit leaves; the limit and
  # the use both from cgroup v2's files or both from v1's
  memKiB=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null)
  if [ -r /sys/fs/cgroup/memory.max ]; then
    limit=$(tolvex_file_number /sys/fs/cgroup/memory.max)
    used=$(tolvex_file_number /sys/fs/cgroup/memory.current)
  else
    limit=$(tolvex_file_number /sys/fs/cgroup/memory/memory.limit_in_bytes)
    used=$(tolvex_file_number /sys/fs/cgroup/memory/memory.usage_in_bytes)
  fi
  if [ -n "$limit" ]; then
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
