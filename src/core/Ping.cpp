/*
 * Checks whether a numeric IPv4 host answers an ICMP echo. PingHost validates the address and
 * calls echo with a datagram socket, then with a raw socket when that kind cannot be opened or its
 * send is refused. echo sends one request with a fixed payload and checksum, then polls until a
 * matching reply arrives or the deadline passes. When neither socket kind is usable, the system
 * ping command is run once. Each path logs its outcome.
 */
#include "Ping.h"

#include <QDebug>
#include "ChildProcess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kPayload[] = "Test de la Connexion (Ping) par un Send Echo (ICMP) !";

// Internet checksum: adds big-endian 16-bit words, pads an odd last byte with a zero low byte,
// folds the carries back into 16 bits and complements. The result is swapped to network order for
// the header.
uint16_t checksum(const void *data, size_t len)
{
    const auto *p = static_cast<const uint8_t *>(data);
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2)
        sum += uint32_t(p[i] << 8 | p[i + 1]);
    if (len & 1)
        sum += uint32_t(p[len - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(uint16_t(~sum));
}

enum class Outcome { Reply, NoReply, Unavailable };

// One echo over a socket of the given type (SOCK_DGRAM: the kernel fills the
// identifier and strips the IP header; SOCK_RAW: we do both).
Outcome echo(int type, const in_addr &target, int timeoutMs)
{
    const int fd = ::socket(AF_INET, type, IPPROTO_ICMP);
    if (fd < 0)
        return Outcome::Unavailable;
    // Only the low 16 bits of the process id fit; the reply's id is checked only on raw sockets,
    // because on datagram sockets the kernel sets it.
    const uint16_t id = uint16_t(::getpid() & 0xFFFF);
    const uint16_t seq = 1;
    unsigned char packet[sizeof(icmphdr) + sizeof kPayload] = {};
    auto *hdr = reinterpret_cast<icmphdr *>(packet);
    hdr->type = ICMP_ECHO;
    hdr->un.echo.id = htons(id);
    hdr->un.echo.sequence = htons(seq);
    std::memcpy(packet + sizeof(icmphdr), kPayload, sizeof kPayload);
    // The checksum is taken while the checksum field is still zero, as the packet was
    // zero-initialised.
    hdr->checksum = checksum(packet, sizeof packet);

    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr = target;
    if (::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0) {
        // EPERM or EACCES means this socket kind is not allowed, so the caller tries the next one;
        // any other send error counts as no reply.
        const Outcome o = (errno == EPERM || errno == EACCES) ? Outcome::Unavailable : Outcome::NoReply;
        ::close(fd);
        return o;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The remaining time is recomputed on each pass, so ignored packets never stretch the
        // total wait beyond timeoutMs.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, int(left)) <= 0)
            break;
        unsigned char buf[1500];
        sockaddr_in from = {};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
        // Packets from other hosts, and failed reads, are skipped and the wait goes on.
        if (n <= 0 || from.sin_addr.s_addr != target.s_addr)
            continue;
        size_t offset = 0;
        if (type == SOCK_RAW) {
            // On raw sockets the IP header comes first; ihl counts 32-bit words, so 5 means 20
            // bytes.
            offset = size_t(reinterpret_cast<const iphdr *>(buf)->ihl) * 4;
            if (size_t(n) < offset + sizeof(icmphdr))
                continue;
        }
        const auto *reply = reinterpret_cast<const icmphdr *>(buf + offset);
        if (reply->type != ICMP_ECHOREPLY || ntohs(reply->un.echo.sequence) != seq)
            continue;
        if (type == SOCK_RAW && ntohs(reply->un.echo.id) != id)
            continue;
        ::close(fd);
        return Outcome::Reply;
    }
    ::close(fd);
    return Outcome::NoReply;
}

} // namespace

bool IsIPv4Address(const QString &address)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = re.match(address);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

bool PingHost(const QString &address, int timeoutMs)
{
    if (!IsIPv4Address(address))
        return false;
    in_addr target{};
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &target) != 1)
        return false;
    // The datagram socket is tried first; a definite answer from either kind ends the search.
    for (const auto &[type, name] : {std::pair{SOCK_DGRAM, "socket ICMP datagramme"}, std::pair{SOCK_RAW, "socket ICMP brut"}}) {
        const Outcome o = echo(type, target, timeoutMs);
        if (o == Outcome::Unavailable)
            continue;
        qInfo().noquote() << QStringLiteral("Ping %1 : %2 par %3").arg(address, o == Outcome::Reply ? QStringLiteral("réponse") : QStringLiteral("pas de réponse"), QLatin1String(name));
        return o == Outcome::Reply;
    }
    const QString ping = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (ping.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Ping %1 : aucun moyen d'envoyer un écho ICMP").arg(address);
        return false;
    }
    QProcess p;
    RestoreChildSignals(p);
    // -W takes whole seconds, at least 1: 500 ms gives 1, and 2500 ms gives 2.
    p.start(ping, {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QString::number(std::max(1, timeoutMs / 1000)),
                   QStringLiteral("-n"), address});
    // Two extra seconds leave time for the process to start; a process still running after that is
    // killed and counts as no reply.
    const bool finished = p.waitForFinished(timeoutMs + 2000);
    if (!finished)
        p.kill();
    const bool ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    qInfo().noquote() << QStringLiteral("Ping %1 : %2 par la commande ping").arg(address, ok ? QStringLiteral("réponse") : QStringLiteral("pas de réponse"));
    return ok;
}
