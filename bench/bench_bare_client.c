/* bench_bare_client HOST PORT TARGET: the least a C program does for one
 * lookup, the floor bench/compare.sh times a whole-process lookup against:
 * looks HOST up, connects to PORT, sends "GET TARGET HTTP/1.1" and the Host
 * line in one write, and reads until "</html>" or the close. Exits 0 when a
 * reply arrived. */
#include <netdb.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

enum { RequestBytes = 4096, ReplyBytes = 1 << 20 };

static char Reply[ReplyBytes + 1];

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s HOST PORT TARGET\n", argv[0]);
        return 2;
    }
    struct addrinfo Hints = {0};
    Hints.ai_family = AF_INET;
    Hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* Found = NULL;
    if (getaddrinfo(argv[1], argv[2], &Hints, &Found) != 0)
        return 1;
    const int Socket = socket(AF_INET, SOCK_STREAM, 0);
    if (Socket < 0 || connect(Socket, Found->ai_addr, Found->ai_addrlen) != 0)
        return 1;
    char Request[RequestBytes];
    const int Length =
        snprintf(Request, sizeof Request, "GET %s HTTP/1.1\r\nHost: %s\r\n\r\n", argv[3], argv[1]);
    if (Length <= 0 || (size_t)Length >= sizeof Request ||
        send(Socket, Request, (size_t)Length, MSG_NOSIGNAL) != Length)
        return 1;
    size_t Received = 0;
    while (Received < ReplyBytes) {
        const ssize_t Got = recv(Socket, Reply + Received, ReplyBytes - Received, 0);
        if (Got <= 0)
            break;
        Received += (size_t)Got;
        Reply[Received] = '\0';
        if (strstr(Reply, "</html>") != NULL)
            break;
    }
    close(Socket);
    return Received > 0 ? 0 : 1;
}
