// The floor of the start-up benchmark: the least a loopback HTTP server must do, with the same
// HTTP library the program uses. It binds 127.0.0.1 on a free port, prints its address as one
// line, as the program does, and answers every request with a small JSON body.
#include <httplib.h>

#include <cstdio>

int main() {
  httplib::Server server;
  auto answer = [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "application/json"); };
  server.Get(".*", answer);
  server.Post(".*", answer);
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port < 0) return 1;
  std::printf("http://127.0.0.1:%d/#token=bare\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
