#!/usr/bin/env bash
# The character record's exchanged layout holds with 4-byte pointers.
set -euo pipefail
g++ -m32 -std=c++20 -fsyntax-only -Idazive/include -x c++ dazive/include/dazive_layout.h
gcc -m32 -std=c11 -fsyntax-only -Idazive/include -x c dazive/include/dazive_layout.h
echo "32-bit record layout: ok"
