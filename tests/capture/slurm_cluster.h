#pragma once

// A Slurm cluster of one node on loopback, from a private configuration in a folder of its own:
// slurmctld and slurmd started in the foreground as children of the test, and always stopped by
// their process ids when it goes. Slurm's clients find it through SLURM_CONF.

#include "capture/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace lumivera::test {

class SlurmCluster {
public:
    explicit SlurmCluster(const std::filesystem::path& folder) : folder_(folder)
    {
        namespace fs = std::filesystem;
        fs::create_directories(folder_ / "state");
        fs::create_directories(folder_ / "spool");
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        host_ = std::string(name).substr(0, std::string(name).find('.'));
        conf_ = folder_ / "slurm.conf";
        write_conf();
        ::setenv("SLURM_CONF", conf_.c_str(), 1);
        controller_ = start({"slurmctld", "-D", "-i", "-f", conf_.string()}, folder_ / "slurmctld.out");
        node_ = start({"slurmd", "-D", "-f", conf_.string()}, folder_ / "slurmd.out");
        ready_ = controller_ > 0 && node_ > 0 && wait_until_idle();
    }
    ~SlurmCluster()
    {
        // Jobs a failed test left behind end first, so that no job step outlives its node daemon.
        if (ready_) {
            run_child(std::vector<std::string>{"scancel", "--partition=capture"}, "/dev/null");
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < deadline &&
                   !run_child(std::vector<std::string>{"squeue", "-h"}, "/dev/null", true).output.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        stop(node_);
        stop(controller_);
        ::unsetenv("SLURM_CONF");
    }
    SlurmCluster(const SlurmCluster&) = delete;
    SlurmCluster& operator=(const SlurmCluster&) = delete;

    bool ready() const { return ready_; }
    std::string controller_log() const { return read(folder_ / "slurmctld.log"); }
    // What the daemons said, for a test that fails.
    std::string logs() const
    {
        std::string text;
        for (const char* file : {"slurmctld.out", "slurmctld.log", "slurmd.out", "slurmd.log"})
            text += std::string("--- ") + file + "\n" + read(folder_ / file);
        return text;
    }

private:
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A port nothing listens on now, as the system hands one out.
    static int free_port()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    // The node's memory as slurmd finds it: a node that claims more is refused.
    static long real_memory()
    {
        const ChildResult result = run_child(std::vector<std::string>{"/usr/sbin/slurmd", "-C"}, {}, true);
        const size_t at = result.output.find("RealMemory=");
        return at == std::string::npos ? 1 : std::atol(result.output.c_str() + at + 11);
    }

    void write_conf() const
    {
        const std::string dir = folder_.string();
        std::ofstream conf(conf_);
        conf << "ClusterName=lumivera\n"
             << "SlurmctldHost=" << host_ << "(127.0.0.1)\n"
             << "SlurmctldPort=" << free_port() << "\n"
             << "SlurmdPort=" << free_port() << "\n"
             << "CommunicationParameters=NoCtldInAddrAny,NoInAddrAny\n"
             << "AuthType=auth/none\nCredType=cred/none\n"
             << "SlurmUser=root\nSlurmdUser=root\n"
             << "StateSaveLocation=" << dir << "/state\n"
             << "SlurmdSpoolDir=" << dir << "/spool\n"
             << "SlurmctldPidFile=" << dir << "/slurmctld.pid\n"
             << "SlurmdPidFile=" << dir << "/slurmd.pid\n"
             << "SlurmctldLogFile=" << dir << "/slurmctld.log\n"
             << "SlurmdLogFile=" << dir << "/slurmd.log\n"
             << "SlurmctldDebug=info\nSlurmdDebug=info\n"
             << "ProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\n"
             << "SelectType=select/cons_tres\nSelectTypeParameters=CR_CPU\n"
             << "JobAcctGatherType=jobacct_gather/none\nAccountingStorageType=accounting_storage/none\n"
             << "MpiDefault=none\nReturnToService=2\n"
             << "NodeName=" << host_ << " NodeAddr=127.0.0.1 CPUs=" << std::max(1u, std::thread::hardware_concurrency())
             << " RealMemory=" << real_memory() << " State=UNKNOWN\n"
             << "PartitionName=capture Nodes=" << host_ << " Default=YES MaxTime=INFINITE State=UP\n";
    }

    static pid_t start(std::vector<std::string> argv, const std::filesystem::path& output)
    {
        // Daemons live in /usr/sbin, which a test's PATH need not hold.
        if (const std::filesystem::path daemon = std::filesystem::path("/usr/sbin") / argv[0];
            std::filesystem::exists(daemon))
            argv[0] = daemon.string();
        std::vector<char*> arguments;
        for (std::string& argument : argv) arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        // In the child, only calls that are safe after fork. Should the test itself be killed
        // before it stops the daemon, the daemon is told to stop as it goes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) ::_exit(127);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }

    // Asks politely, then insists: a daemon that does not stop must not outlive the test.
    static void stop(pid_t pid)
    {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    bool wait_until_idle()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const ChildResult result =
                run_child(std::vector<std::string>{"sinfo", "-h", "-o", "%T"}, "/dev/null", true);
            if (result.code == 0 && result.output.find("idle") != std::string::npos) return true;
            // A daemon that ended is reaped here, and not signalled later under an id that may be reused.
            int status = 0;
            if (::waitpid(controller_, &status, WNOHANG) != 0) controller_ = -1;
            if (::waitpid(node_, &status, WNOHANG) != 0) node_ = -1;
            if (controller_ < 0 || node_ < 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    std::filesystem::path folder_;
    std::filesystem::path conf_;
    std::string host_;
    pid_t controller_ = -1;
    pid_t node_ = -1;
    bool ready_ = false;
};

}  // namespace lumivera::test
