#!/bin/sh
# Fails a test run that met a sanitizer report, in any try of any test,
# whatever the tries after it did: make test repeats a test that failed
# (see the Makefile), and a report in a try that the repeat then passed
# must fail the run all the same.
#   sanitizer-reports.sh FOLDER [CTEST_LOG...]
# FOLDER holds the reports the address sanitizer and its leak checker
# wrote to files (log_path in ASAN_OPTIONS: "PREFIX.PROGRAM.PID"); each
# CTEST_LOG is a log of ctest's with the output of every try of every test
# (Testing/Temporary/LastTest.log), where the undefined behaviour
# sanitizer's reports stand (it writes to standard error only), and any
# report of a program whose options sent it there.
# Prints each report's file or test and its first lines, and exits with 1
# when there is one, 0 otherwise. A report file's name says the program
# that wrote it (and, for a game a real-window check started, that check);
# the tests that run that program and failed a try in the logs are named
# beside it. The leak checker's own fault at a program's end (its tracer
# stopped by a signal while it stops the program's threads: "Tracer caught
# signal", "LeakSanitizer has encountered a fatal error") is no report of
# the program's memory: it is printed, and the run's repeat of the test
# that met it stands.
folder="$1"
[ -n "$folder" ] || { echo "usage: sanitizer-reports.sh FOLDER [CTEST_LOG...]" >&2; exit 2; }
shift
# A report's first line: the address sanitizer's or the leak checker's
# error line, or the undefined behaviour sanitizer's FILE:LINE:COLUMN line.
report='==ERROR: (AddressSanitizer|LeakSanitizer)|:[0-9]+:[0-9]+: runtime error: '
fault='Tracer caught signal|LeakSanitizer has encountered a fatal error'
logs="$*"
# The tests that run the program (a word of their command) and failed a
# try, in the ctest logs.
failed_tries() {
  [ -n "$logs" ] || return 0
  # shellcheck disable=SC2086
  awk -v program="$1" '
    /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); runs = 0; next }
    /^Command: / {
      n = split($0, words, "\"")
      for (i = 2; i <= n; i += 2) {
        k = split(words[i], parts, "/")
        if (parts[k] == program)
          runs = 1
      }
      next
    }
    /^Test Failed/ { if (runs && !(test in named)) { named[test] = 1; print test } }
  ' $logs 2>/dev/null | head -n 5 | tr '\n' ' ' | sed 's/ $//'
}
found=0
others=0
if [ -d "$folder" ]; then
  for file in $(find "$folder" -type f | sort); do
    name=${file#"$folder"/}
    if grep -Eq "$report" "$file"; then
      if [ $found -eq 0 ]; then
        echo "Sanitizer reports in this run (it fails, whatever a repeated test did after):"
      fi
      found=1
      # PREFIX.PROGRAM.PID
      program=${name%.*}
      program=${program##*.}
      tests=$(failed_tries "$program")
      echo "== $name${tests:+ (tests of $program that failed a try: $tests)}:"
      grep -Ev '^[[:space:]]*$' "$file" | head -n 14 | sed 's/^/   /'
      grep -E '^SUMMARY: ' "$file" | sed 's/^/   /'
    elif grep -Eq "$fault" "$file"; then
      echo "== $name: the leak checker's own fault at the program's end, not a report of its" \
           "memory (the test that met it ran again):"
      grep -E "$fault" "$file" | head -n 2 | sed 's/^/   /'
    else
      # Such as the leak checker's list of the suppressions it used: the
      # first few are shown.
      others=$((others + 1))
      if [ $others -le 3 ]; then
        echo "== $name: sanitizer output that is no report:"
        grep -Ev '^[[:space:]]*$|^-+$' "$file" | head -n 2 | sed 's/^/   /'
      fi
    fi
  done
  if [ $others -gt 3 ]; then
    echo "== and $((others - 3)) more files of sanitizer output that is no report"
  fi
fi
for log in "$@"; do
  [ -f "$log" ] || continue
  # ctest's log names each try's test on a line "N/M Test: NAME" before its
  # output.
  awk -v report="$report" -v found="$found" '
    /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); next }
    $0 ~ report {
      if (found == 0)
        print "Sanitizer reports in this run (it fails, whatever a repeated test did after):"
      found = 1
      if (!(test in shown))
        print "== in the output of the test " test ":"
      if (shown[test]++ < 5)
        print "   " $0
    }
    END { exit found ? 1 : 0 }' "$log" || found=1
done
[ $found -eq 0 ]
