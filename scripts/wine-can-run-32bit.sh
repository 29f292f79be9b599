#!/usr/bin/env bash
# Exits 0 when this machine can run 32-bit Windows programs under Wine. Some kernels are
# built or booted without 32-bit support, and then the 32-bit Wine loader cannot start.
[ -x /usr/lib/wine/wine ] || exit 1
/usr/lib/wine/wine --version >/dev/null 2>&1
