#!/bin/sh
# Runs the benchmark model families through the harness (or the server); see run_models.py --help.
#   bench/run-models.sh [--harness PATH | --server PATH] [--time-limit S] [--max-n N] [--families a,b] ...
exec python3 "$(dirname "$0")/run_models.py" "$@"
