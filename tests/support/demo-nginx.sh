# Real nginx and the update server for the demo scripts, which source this
# file.
#
#   start_nginx <folder> <server directives>
#
# starts nginx in the foreground on a free 127.0.0.1 port, with its
# configuration, logs and temporary folders in <folder>, and the directives
# (a root, locations) in its server block. Sets nginx_pid and nginx_port;
# returns 1 with nginx's error log on standard error when it did not come
# up. The caller ends it (kill "$nginx_pid").
start_nginx() {
  local dir=$1 directives=$2 port
  mkdir -p "$dir"
  nginx_pid=""
  nginx_port=""
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    cat >"$dir/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 64; }
http {
  access_log $dir/access.log;
  client_body_temp_path $dir/body;
  proxy_temp_path $dir/proxy;
  fastcgi_temp_path $dir/fastcgi;
  uwsgi_temp_path $dir/uwsgi;
  scgi_temp_path $dir/scgi;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    $directives
  }
}
EOF
    rm -f "$dir/nginx.pid"
    /usr/sbin/nginx -c "$dir/nginx.conf" -p "$dir/" -e "$dir/error.log" 2>>"$dir/error.log" &
    nginx_pid=$!
    for _ in $(seq 100); do
      if ! kill -0 "$nginx_pid" 2>/dev/null; then break; fi
      # nginx writes its pid file once it has bound the port. Until then a
      # connection may reach another program on that port: nginx keeps
      # retrying a port in use for a few seconds before it gives up.
      if [[ -s "$dir/nginx.pid" ]] && (exec 5<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        nginx_port=$port
        return 0
      fi
      sleep 0.05
    done
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  done
  echo "nginx did not start" >&2
  cat "$dir/error.log" >&2 || true
  return 1
}

#   write_update_site <build folder> <folder> <mark>
# The update server of the demos: <folder> gets a Version.xml announcing
# a version above the program's (the build folder's CMake cache names its
# version) and its setup file Setup.bin, a script that would create <mark>
# if anything ran it. Sets announced to the version announced.
write_update_site() {
  local build=$1 folder=$2 mark=$3 version major minor
  mkdir -p "$folder"
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
  IFS=. read -r major minor _ <<<"${version:-0.0}"
  announced="${major:-0}.$((${minor:-0} + 1)).0.0"
  echo "<Version major=\"${major:-0}\" minor=\"$((${minor:-0} + 1))\" release=\"0\" build=\"0\" setup=\"Setup.bin\"/>" \
    >"$folder/Version.xml"
  {
    printf '#!/bin/sh\ntouch "%s"\n' "$mark"
    for i in $(seq 2000); do echo "# the setup program of Palvo $announced, line $i"; done
  } >"$folder/Setup.bin"
}

#   point_updates_at <shipped cfg> <data folder> <port>
# makes the data folder's working copy of the configuration (the one there,
# else the shipped one) name nginx on <port> at /upd/ as the update server,
# beside the record that it was made from that shipped copy, so that the
# configuration module keeps it.
point_updates_at() {
  local cfg=$1 data=$2 port=$3 source=$2/quarvplatform.cfg
  mkdir -p "$data"
  [[ -e $source ]] || source=$cfg
  sed -e "/^  <http>/,/^  <\/http>/{s|<ip>[^<]*</ip>|<ip>127.0.0.1</ip>|;s|<port>[^<]*</port>|<port>$port</port>|;s|<addr>[^<]*</addr>|<addr>/upd/</addr>|}" \
    "$source" >"$data/quarvplatform.cfg.new"
  mv "$data/quarvplatform.cfg.new" "$data/quarvplatform.cfg"
  cp "$cfg" "$data/quarvplatform.cfg.bak"
}

#   runs_from <folder>
# Whether a running process has its program or an argument under the
# folder (ps); prints the ones that do.
runs_from() {
  local processes
  processes="$(ps -eo exe=,args=)"
  grep -F -- "$1" <<<"$processes"
}

#   start_rtmp <folder> <port>
#
# starts nginx with the rtmp module on 127.0.0.1:<port> (a server
# recording's RTMP base has no port: 1935), its application "live"
# recording every stream into <folder> as <stream>.flv. Sets rtmp_pid;
# returns 1 with the reason on standard error when the module is missing,
# the port is taken or nginx did not come up. The caller ends it with
# SIGQUIT, which closes the recordings.
start_rtmp() {
  local dir=$1 port=$2 module=/usr/lib/nginx/modules/ngx_rtmp_module.so
  rtmp_pid=""
  if [[ ! -r "$module" ]]; then
    echo "the nginx rtmp module is not installed at $module" >&2
    return 1
  fi
  if (exec 5<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "port $port is taken" >&2
    return 1
  fi
  mkdir -p "$dir"
  {
    echo "daemon off;"
    echo "master_process off;"
    echo "pid $dir/nginx.pid;"
    echo "error_log $dir/error.log info;"
    echo "load_module $module;"
    # As root the worker would switch to an account that cannot write here.
    [[ $(id -u) -eq 0 ]] && echo "user root;"
    echo "events { worker_connections 64; }"
    echo "rtmp { server { listen 127.0.0.1:$port;"
    echo "  application live { live on; record all; record_path $dir; record_unique off; } } }"
  } >"$dir/nginx.conf"
  /usr/sbin/nginx -c "$dir/nginx.conf" -p "$dir/" -e "$dir/error.log" 2>>"$dir/error.log" &
  rtmp_pid=$!
  for _ in $(seq 200); do
    kill -0 "$rtmp_pid" 2>/dev/null || break
    if [[ -s "$dir/nginx.pid" ]] && (exec 5<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      return 0
    fi
    sleep 0.05
  done
  echo "nginx-rtmp did not start on $port" >&2
  cat "$dir/error.log" >&2 || true
  rtmp_pid=""
  return 1
}
