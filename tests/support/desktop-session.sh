#!/bin/sh
# Runs inside dbus-run-session: unlocks a new keyring, says where the bus is, then shows what the notification service
# is sent, until standard input closes.
printf 'kova' | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
printf '{"bus":"%s"}\n' "$DBUS_SESSION_BUS_ADDRESS"
dbus-monitor --session "interface='org.freedesktop.Notifications'" &
monitor=$!
cat >/dev/null
kill "$monitor"
