#!/bin/sh
# Runs the benchmark model families through the server; see run_models.py --help.
#   bench/run-models.sh [SERVER] [--time-limit S] [--max-n N] [--families a,b] [--smallest] ...
exec python3 "$(dirname "$0")/run_models.py" "$@"
