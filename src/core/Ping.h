#pragma once

#include <QString>

// Numeric IPv4 address: four numbers 0 to 255 separated by points.
bool IsIPv4Address(const QString &address);

// Sends one ICMP echo request and waits up to timeoutMs for the reply. Tries
// an unprivileged datagram socket, then a raw socket, then the system "ping";
// says in the log which one answered. Only numeric IPv4 addresses are tried.
bool PingHost(const QString &address, int timeoutMs = 1000);
