#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

// The statements bench/delay_proxy.py has seen so far, read from its control port; -1 when it
// does not answer.
inline long statementsSoFar(int controlPort)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(controlPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char text[32] = {};
    long count = -1;
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::read(socket, text, sizeof text - 1) > 0)
        count = std::strtol(text, nullptr, 10);
    ::close(socket);
    return count;
}
