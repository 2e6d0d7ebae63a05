#!/bin/sh
# Runs inside dbus-run-session: unlocks a new keyring, starts a notification service, says where the bus is, then shows
# what the notification service is sent, until standard input closes.
printf 'kova' | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
/usr/lib/notification-daemon/notification-daemon >&2 &
service=$!
until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner org.freedesktop.Notifications | grep -q true; do
    kill -0 "$service" || exit 1
    sleep 0.05
done
printf '{"bus":"%s"}\n' "$DBUS_SESSION_BUS_ADDRESS"
dbus-monitor --session "interface='org.freedesktop.Notifications'" &
monitor=$!
cat >/dev/null
kill "$monitor" "$service"
