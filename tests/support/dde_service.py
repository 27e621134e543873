#!/usr/bin/python3
# A DDE service on the session bus for the client's tests:
#   dde_service.py NAME LOG
# owns org.vemba32.NAME; Request answers "topic/item" (item "slow" does not
# answer for a minute), Poke and Execute append what they got to LOG.
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME, LOG = sys.argv[1], sys.argv[2]
BUS = "org.vemba32." + NAME


class Service(dbus.service.Object):
    @dbus.service.method(BUS, in_signature="ss", out_signature="s")
    def Request(self, topic, item):
        if item == "slow":
            time.sleep(60)
        return topic + "/" + item

    @dbus.service.method(BUS, in_signature="sss", out_signature="")
    def Poke(self, topic, item, data):
        with open(LOG, "a", encoding="utf-8") as f:
            f.write("poke %s|%s|%s\n" % (topic, item, data))

    @dbus.service.method(BUS, in_signature="ss", out_signature="")
    def Execute(self, topic, command):
        with open(LOG, "a", encoding="utf-8") as f:
            f.write("execute %s|%s\n" % (topic, command))


DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName(BUS, bus)
Service(bus, "/")
GLib.MainLoop().run()
