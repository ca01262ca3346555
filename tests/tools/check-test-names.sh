#!/usr/bin/env bash
# The test-name check finds the names three small files would clash on in one batch, and only
# those: overloads no one call could take both of (other argument counts, other classes, other
# referenced types), one alias for one type, another namespace's class, an undefined macro, names
# in comments, raw strings and function bodies pass; files in different batches never clash.
# Three more files and a header they include show the header's names meeting a batch's
# file-local ones, and a using-directive bringing two files' names together.
set -uo pipefail
tool=$1
cd "$(dirname "$0")/test_names"
stamp=$(mktemp)
rm -f "$stamp"
# Named groups: the files of one group are one batch wherever they stand in the list.
out=$("$tool" "$stamp" groups a=first.cpp b=third.cpp a=second.cpp 2>&1)
[ $? -eq 1 ] && grep -q '`kSource` in first.cpp:8 and second.cpp:11' <<<"$out" ||
  { echo "a group with clashes passed:"; echo "$out"; exit 1; }
out=$("$tool" "$stamp" groups a=first.cpp b=second.cpp c=third.cpp 2>&1) && [ -e "$stamp" ] ||
  { echo "files in separate groups clashed:"; echo "$out"; exit 1; }
rm -f "$stamp"
out=$("$tool" "$stamp" 0 first.cpp second.cpp third.cpp 2>&1)
[ $? -eq 1 ] && [ ! -e "$stamp" ] || { echo "a batch with clashes passed:"; echo "$out"; exit 1; }
found=$(grep -o '^test name clash: `[A-Za-z_]*`' <<<"$out" | sed 's/.*`\(.*\)`/\1/' | sort | tr '\n' ' ')
want="Case NAMES_SHARED_MACRO Reals column example kRed kSource kTall twice "
[ "$found" = "$want" ] || { echo "clashes found: $found"; echo "clashes wanted: $want"; exit 1; }
grep -q '`kSource` in first.cpp:8 and second.cpp:11' <<<"$out" &&
  grep -q '`column` in first.cpp:18 and second.cpp:21' <<<"$out" || { echo "no file and line:"; echo "$out"; exit 1; }
out=$("$tool" "$stamp" 1 first.cpp second.cpp third.cpp 2>&1) && [ -e "$stamp" ] ||
  { echo "files in separate batches clashed:"; echo "$out"; exit 1; }
rm -f "$stamp"
# A header included by one file of a batch: its names meet the batch's file-local ones, a class it
# declares or a constant it declares extern may be defined by a file, a using-directive brings
# two namespaces' names together, and locals of extern "C" bodies never meet.
out=$("$tool" -I . "$stamp" groups a=fourth.cpp a=fifth.cpp a=sixth.cpp 2>&1)
[ $? -eq 1 ] && [ ! -e "$stamp" ] || { echo "a batch with a header's clashes passed:"; echo "$out"; exit 1; }
found=$(grep -o '^test name clash: `[A-Za-z_:]*`' <<<"$out" | sed 's/.*`\(.*\)`/\1/' | sort | tr '\n' ' ')
want="given kdx::emit kdx::test::kShared kdx::words "
[ "$found" = "$want" ] || { echo "header clashes found: $found"; echo "header clashes wanted: $want"; exit 1; }
grep -q '`kdx::test::kShared` in shared.h:11 and fifth.cpp:18' <<<"$out" &&
  grep -q '`given` in fourth.cpp:5 and sixth.cpp:4, which `using namespace` at sixth.cpp:1' <<<"$out" ||
  { echo "no files and lines:"; echo "$out"; exit 1; }
out=$("$tool" -I . -k source "$stamp" groups a=fourth.cpp b=fifth.cpp c=sixth.cpp 2>&1) && [ -e "$stamp" ] ||
  { echo "a header's names clashed across batches:"; echo "$out"; exit 1; }
rm -f "$stamp"
# The model and the engine take no using-directive at any scope (-u): one at file scope, one in a
# function body and one in a header the file includes are refused by file and line; the same words
# in a comment or a string, and a using-declaration, are not directives; without -u they pass.
out=$("$tool" -I . -k source -u "$stamp" groups a=seventh.cpp 2>&1)
[ $? -eq 1 ] && [ ! -e "$stamp" ] || { echo "using-directives passed:"; echo "$out"; exit 1; }
found=$(grep -o '^source using-directive: [a-z.]*:[0-9]*' <<<"$out" | sed 's/.*: //' | sort | tr '\n' ' ')
want="directive.h:6 seventh.cpp:10 seventh.cpp:13 "
[ "$found" = "$want" ] || { echo "directives found: $found"; echo "directives wanted: $want"; echo "$out"; exit 1; }
out=$("$tool" -I . -k source "$stamp" groups a=seventh.cpp 2>&1) && [ -e "$stamp" ] ||
  { echo "directives refused without -u:"; echo "$out"; exit 1; }
rm -f "$stamp"
