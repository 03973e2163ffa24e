#!/usr/bin/env bash
# The soak under Wine: sixteen panels over the four games against misbehaving servers,
# 10,000 refreshes in all with the automatic refresh at its shortest, then 1,000 create,
# attach, detach and destroy cycles with queries outstanding; prints the counts before and
# after.   scripts/soak.sh [REFRESHES [CYCLES]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
export FRAGSCOPE_SOAK_REFRESHES=${1:-10000} FRAGSCOPE_SOAK_CYCLES=${2:-1000}
source scripts/wine-env.sh
virtual_screen scripts/with-wine.sh \
    bash -c 'cd build/x64 && /usr/lib/wine/wine64 wine_tests.exe --gtest_filter="Soak.*" --gtest_color=no'
