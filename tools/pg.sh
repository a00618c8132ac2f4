# Throwaway PostgreSQL cluster for the tests, on a Unix socket in a private folder.
# Source it, then: pg_start (exports VARDEL_TEST_PG) and pg_stop.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

pg_as() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pg_start() {
    [ -x "$pg_bin/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; return 1; }
    pg_dir=$(mktemp -d /tmp/vardel-pg.XXXXXX)
    chmod 755 "$pg_dir"
    [ "$(id -u)" -ne 0 ] || chown postgres "$pg_dir"
    pg_as "$pg_bin/initdb" -D "$pg_dir/data" -U postgres -A trust --no-sync -E UTF8 >"$pg_dir/initdb.log" 2>&1 \
        || { cat "$pg_dir/initdb.log" >&2; return 1; }
    pg_as "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $pg_dir -c fsync=off -c max_connections=200" start >/dev/null \
        || { cat "$pg_dir/server.log" >&2; return 1; }
    export VARDEL_TEST_PG="host=$pg_dir port=5432 user=postgres"
    export VARDEL_TEST_PG_DIR=$pg_dir
    export VARDEL_TEST_PG_BIN=$pg_bin
}

pg_stop() {
    [ -n "${pg_dir:-}" ] || return 0
    pg_as "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$pg_dir"
    pg_dir=
}
