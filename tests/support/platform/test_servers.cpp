#include "test_servers.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_socket.h"

namespace tyko::test {
namespace {

std::string replaceAll(std::string inText, std::string_view inWord, const std::string& inBy) {
  for (size_t at = 0; (at = inText.find(inWord, at)) != std::string::npos; at += inBy.size()) {
    inText.replace(at, inWord.size(), inBy);
  }
  return inText;
}

// A plain user's search path lacks the daemons' folder.
std::string daemonPath(const std::string& inName) {
  const std::string path = "/usr/sbin/" + inName;
  return std::filesystem::exists(path) ? path : inName;
}

void stop(pid_t inPid) {
  kill(inPid, SIGKILL);
  waitpid(inPid, nullptr, 0);
}

}  // namespace

std::string readFile(const std::filesystem::path& inPath) {
  std::ostringstream bytes;
  bytes << std::ifstream(inPath, std::ios::binary).rdbuf();
  return bytes.str();
}

void writeFile(const std::filesystem::path& inPath, std::string_view inBytes) {
  std::ofstream(inPath, std::ios::binary) << inBytes;
}

pid_t startProgram(const std::vector<std::string>& inArguments, const std::filesystem::path& inOutput) {
  std::vector<char*> arguments;
  for (const std::string& argument : inArguments) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + inArguments[0]);
  if (pid > 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int output = open(inOutput.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  dup2(output, STDOUT_FILENO);
  dup2(output, STDERR_FILENO);
  execvp(arguments[0], arguments.data());
  _exit(127);
}

Server::Server() {
  std::string name = std::filesystem::temp_directory_path() / "tyko-server-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + name);
  folder_ = name;
}

Server::~Server() {
  if (pid_ > 0) stop(pid_);
  // Not remove_all: a 32-bit program cannot read every file system's folders.
  waitpid(startProgram({"rm", "-rf", folder_}, "/dev/null"), nullptr, 0);
}

std::string Server::url(std::string_view inPath) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(inPath);
}

void Server::start(std::vector<std::string> inCommand, const std::string& inConfiguration) {
  inCommand.push_back(folder_ / "conf");
  // Another process may take the port between our look and the server's bind.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = freeLoopbackPort();
    writeFile(inCommand.back(),
              replaceAll(replaceAll(inConfiguration, "PORT", std::to_string(port_)), "FOLDER", folder_));
    pid_ = startProgram(inCommand, folder_ / "output");
    if (awaitListening()) return;
    pid_ = -1;
  }
  throw std::runtime_error("cannot start " + inCommand[0] + ": " + readFile(folder_ / "output"));
}

// A server gives no event to wait on, so this looks until it listens or has ended.
bool Server::awaitListening() {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) != 0) return false;
    if (const int socket = std::filesystem::exists(folder_ / "pid") ? connectToLoopback(port_) : -1; socket >= 0) {
      close(socket);
      return true;
    }
    std::this_thread::sleep_for(2ms);
  }
  stop(pid_);
  return false;
}

// As a single process nginx keeps our user, root included, and so can read the folder.
Nginx::Nginx(const std::string& inDirectives) {
  start({daemonPath("nginx"), "-e", "stderr", "-p", folder(), "-c"}, R"(
    daemon off;
    master_process off;
    pid FOLDER/pid;
    events {}
    http {
      access_log off;
      sendfile on;
      client_body_temp_path FOLDER/temp;
      proxy_temp_path FOLDER/temp;
      fastcgi_temp_path FOLDER/temp;
      uwsgi_temp_path FOLDER/temp;
      scgi_temp_path FOLDER/temp;
      types { application/vnd.oma.dd+xml dd; }
      default_type application/octet-stream;
      server {
        listen 127.0.0.1:PORT;
        root FOLDER;
        )" + inDirectives + "}}");
}

Tinyproxy::Tinyproxy() {
  start({daemonPath("tinyproxy"), "-d", "-c"},
        std::string("Listen 127.0.0.1\nPort PORT\nPidFile \"FOLDER/pid\"\nTimeout 60\nBasicAuth ") + kUser + " " +
            kPassword + "\n");
}

}  // namespace tyko::test
