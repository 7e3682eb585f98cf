// Real servers as peers. Each runs as a child process on a free loopback port, with a configuration and a temporary
// folder of its own, from its construction to its destruction. One that cannot be started throws std::runtime_error.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tyko::test {

std::string readFile(const std::filesystem::path& inPath);
void writeFile(const std::filesystem::path& inPath, std::string_view inBytes);

// Starts a program with its output going to a file. It is killed if this process dies first.
pid_t startProgram(const std::vector<std::string>& inArguments, const std::filesystem::path& inOutput);

class Server {
 public:
  Server(const Server&) = delete;
  ~Server();

  // "http://127.0.0.1:PORT" and the path.
  std::string url(std::string_view inPath = "") const;
  const std::filesystem::path& folder() const { return folder_; }

 protected:
  Server();

  // Runs the command until a start succeeds. In the configuration, PORT and FOLDER stand for ours. The server must
  // write FOLDER/pid once it listens. The configuration file's path is the command's last argument.
  void start(std::vector<std::string> inCommand, const std::string& inConfiguration);

 private:
  bool awaitListening();

  std::filesystem::path folder_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// Serves the files of its folder, those that end in ".dd" as download descriptors.
class Nginx : public Server {
 public:
  // More directives for its one server block, in which PORT stands for its port.
  explicit Nginx(const std::string& inDirectives = "");
};

// An HTTP proxy that demands Basic authentication.
class Tinyproxy : public Server {
 public:
  static constexpr const char* kUser = "proxyuser";
  static constexpr const char* kPassword = "proxysecret";

  Tinyproxy();
};

}  // namespace tyko::test
