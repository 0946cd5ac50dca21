// quenby-server: a stand-in of the maker's server, for trying and testing the two programs on
// one machine.
//
//     quenby-server [--listen HOST:PORT] [--data FOLDER] [--config FILE] [--database URL]
//     quenby-server messages [--data FOLDER | --database URL]
//     quenby-server keygen --out PREFIX
//     quenby-server publish --data FOLDER --package ZIP --version V [--updater] [--major]
//                           [--offer FILE] [--key SECRET_KEY_FILE]

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/packagesignature.h"
#include "server/httpservice.h"
#include "server/makerserver.h"
#include "server/messagelisting.h"
#include "server/messagestore.h"
#include "server/postgresstore.h"
#include "server/publishing.h"
#include "server/serverconfig.h"
#include "server/sqlitestore.h"

namespace {

// The exit status of every failure main reports: bad arguments, a key file that cannot be written
// or read, a database that does not answer, and each error type caught at the end of main.
constexpr int kBadInput = 2;

constexpr const char* kUsage =
    "usage: quenby-server [--listen HOST:PORT] [--data FOLDER] [--config FILE] [--database URL]\n"
    "       quenby-server messages [--data FOLDER | --database URL]\n"
    "       quenby-server keygen --out PREFIX\n"
    "       quenby-server publish --data FOLDER --package ZIP --version V [--updater] [--major]\n"
    "                             [--offer FILE] [--key SECRET_KEY_FILE]";

// The first argument names the command when it does not start with "--"; otherwise Serve is kept.
enum class Command { Serve, Messages, Keygen, Publish };

struct Options {
    Command command = Command::Serve;
    std::string host = "127.0.0.1";
    int port = 8041;
    std::string data = "server-data";
    std::string config;
    std::string database;
    std::string out;
    Publication publication;
    std::string keyFile;
};

// Prints on standard error with the program's prefix and gives kBadInput, so a caller can return
// its result as the exit status.
int Fail(const std::string& message) {
    std::fprintf(stderr, "quenby-server: %s\n", message.c_str());
    return kBadInput;
}

// Splits at the last colon, so a host with colons of its own keeps them: "::1:8080" gives host
// "::1" and port 8080. At most five digits keeps stoi from overflowing; "70000" passes the digit
// test but fails the 65535 check, and port 0 is accepted.
bool ParseListen(const std::string& value, Options& options) {
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string port = value.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return false;
    options.port = std::stoi(port);
    options.host = value.substr(0, colon);
    return options.port <= 65535;
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    size_t i = 0;
    // Only the first argument may name a command; a later "publish" falls through to "unexpected
    // argument".
    if (!args.empty() && args[0].rfind("--", 0) != 0) {
        const std::string& name = args[0];
        if (name == "messages") {
            options.command = Command::Messages;
        } else if (name == "keygen") {
            options.command = Command::Keygen;
        } else if (name == "publish") {
            options.command = Command::Publish;
        } else {
            error = "unknown command " + name;
            return std::nullopt;
        }
        i = 1;
    }
    const Command c = options.command;
    // An option is taken only by the commands that read it and only when a value follows it;
    // anything else, a trailing "--data" included, ends parsing with an error. An option given
    // twice keeps its last value.
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "--data" && hasValue && c != Command::Keygen) {
            options.data = args[++i];
        } else if (arg == "--listen" && hasValue && c == Command::Serve) {
            if (!ParseListen(args[++i], options)) {
                error = "--listen wants HOST:PORT, not " + args[i];
                return std::nullopt;
            }
        } else if (arg == "--database" && hasValue && (c == Command::Serve || c == Command::Messages)) {
            options.database = args[++i];
            if (!IsPostgresAddress(options.database)) {
                error = "--database wants a PostgreSQL address (postgresql://...), not " + options.database;
                return std::nullopt;
            }
        } else if (arg == "--config" && hasValue && c == Command::Serve) {
            options.config = args[++i];
        } else if (arg == "--out" && hasValue && c == Command::Keygen) {
            options.out = args[++i];
        } else if (arg == "--package" && hasValue && c == Command::Publish) {
            options.publication.package = args[++i];
        } else if (arg == "--version" && hasValue && c == Command::Publish) {
            options.publication.version = args[++i];
        } else if (arg == "--offer" && hasValue && c == Command::Publish) {
            options.publication.offer = args[++i];
        } else if (arg == "--key" && hasValue && c == Command::Publish) {
            options.keyFile = args[++i];
        } else if (arg == "--updater" && c == Command::Publish) {
            options.publication.updater = true;
        } else if (arg == "--major" && c == Command::Publish) {
            options.publication.major = true;
        } else {
            error = "unexpected argument " + arg;
            return std::nullopt;
        }
    }
    // Required options are checked after the loop, since they may come in any order; setting error
    // makes the result empty.
    if (c == Command::Keygen && options.out.empty()) error = "keygen wants --out PREFIX";
    if (c == Command::Publish && (options.publication.package.empty() || options.publication.version.empty()))
        error = "publish wants --package ZIP and --version V";
    if (!error.empty()) return std::nullopt;
    return options;
}

// Writes a new key pair as PREFIX.key (its owner's only) and PREFIX.pub.
int Keygen(const std::string& prefix) {
    const SigningKeys keys = MakeSigningKeys();
    const std::string secret = prefix + ".key";
    // O_EXCL makes an existing PREFIX.key an error instead of overwriting it, and mode 0600 leaves
    // it to its owner.
    const int fd = ::open(secret.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(secret + ": cannot be created (" + std::strerror(errno) + ")");
    const std::string line = keys.secretKey + "\n";
    // A short write counts as a failure, reported together with a failed public key below.
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    std::ofstream pub(prefix + ".pub");
    pub << keys.publicKey << "\n";
    pub.close();
    if (!written || !pub) return Fail(prefix + ": the keys cannot be written");
    std::printf(
        "secret key: %s (keep it off the server)\npublic key: %s\n"
        "build the programs with -DQUENBY_UPDATE_PUBLIC_KEY=%s\n",
        secret.c_str(), keys.publicKey.c_str(), keys.publicKey.c_str());
    return 0;
}

// Reads the first whitespace-separated word; an empty or unreadable file gives nothing, which main
// reports as "no key in it".
std::optional<std::string> ReadKey(const std::string& file) {
    std::ifstream in(file);
    std::string key;
    if (!(in >> key)) return std::nullopt;
    return key;
}

void PrintMessages(const MessageStore& store) {
    const std::string listing = ListMessages(store.All());
    // fwrite copies the listing byte for byte, with no format string applied to it.
    std::fwrite(listing.data(), 1, listing.size(), stdout);
}

// The messages of a PostgreSQL database, once it answers (within 10 seconds).
int PrintDatabaseMessages(const std::string& database) {
    PostgresOptions options;
    // One connection is enough for a single listing.
    options.connections = 1;
    std::string unreachable;
    PostgresMessageStore store(
        database,
        [&](const std::string& line) {
            const std::string prefix = "quenby-server: ";
            // Keeps only the latest line the store logs, without its prefix, so that Fail does not
            // print the prefix twice.
            unreachable = line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
        },
        options);
    if (!store.WaitReady(std::chrono::seconds(10)))
        return Fail(unreachable.empty() ? WithoutPassword(database) + ": no answer" : unreachable);
    PrintMessages(store);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Help is given only when it is the sole argument; with others it is an unexpected argument.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("%s\n", kUsage);
        return 0;
    }
    std::string error;
    const std::optional<Options> options = ParseOptions(args, error);
    if (!options) return Fail(error + "\n" + kUsage);
    const std::filesystem::path data(options->data);

    try {
        if (options->command == Command::Keygen) return Keygen(options->out);
        if (options->command == Command::Publish) {
            // A copy, because options is const and the secret key is filled in here.
            Publication publication = options->publication;
            if (!options->keyFile.empty()) {
                publication.secretKey = ReadKey(options->keyFile);
                if (!publication.secretKey) return Fail(options->keyFile + ": no key in it");
            }
            Publish(data, publication);
            std::printf("published %s %s in %s\n", publication.updater ? "updater" : "product",
                        publication.version.c_str(), data.string().c_str());
            return 0;
        }
        if (options->command == Command::Messages) {
            // A database address takes the place of the data folder for the listing.
            if (!options->database.empty()) return PrintDatabaseMessages(options->database);
            // A folder without the file is reported before any store is opened on it.
            if (!std::filesystem::is_regular_file(data / "messages.sqlite"))
                return Fail((data / "messages.sqlite").string() + ": no messages stored yet");
            PrintMessages(SqliteMessageStore(data / "messages.sqlite"));
            return 0;
        }
        ServerConfig config = LoadServerConfig(data, options->config);
        // The command line's database wins over the configuration's.
        if (!options->database.empty()) config.database = options->database;
        const std::unique_ptr<MessageStore> messages = OpenMessageStore(config.database, data);

        // SIGINT and SIGTERM are waited for here, while the service answers in its own threads.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        // Blocked before any thread starts, so the service's threads inherit the mask and both
        // signals stay pending until sigwait takes them here.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        // The handler holds maker by reference; declared before service, maker is destroyed after
        // it, once the service's threads have ended.
        MakerServer maker(config, data, *messages);
        HttpService service([&maker](const IncomingRequest& request) { return maker.Handle(request); }, {},
                            MakerServer::Limits(config));
        // Port 0 takes any free port; the line below tells which.
        const int port = service.Start(options->host, options->port);
        std::fprintf(stderr, "quenby-server: listening on http://%s:%d/ with the data of %s%s\n",
                     options->host.c_str(), port, data.string().c_str(),
                     config.database.empty() ? "" : (" and the messages of " + WithoutPassword(config.database)).c_str());
        int signal = 0;
        // Returns on the first SIGINT or SIGTERM; signal is not read afterwards.
        sigwait(&stopSignals, &signal);
        // No new connection; the requests under way end (within 10 seconds) before the exit.
        std::fprintf(stderr, "quenby-server: stopping\n");
        // Gives the requests still under way when the limits' drainTime ran out.
        const size_t cut = service.Drain();
        if (cut != 0) std::fprintf(stderr, "quenby-server: %zu request(s) cut short\n", cut);
        std::fprintf(stderr, "quenby-server: stopped\n");
        return 0;
    } catch (const HttpServiceError& e) {
        return Fail(e.what());
    } catch (const ConfigError& e) {
        return Fail(e.what());
    } catch (const StoreError& e) {
        return Fail(e.what());
    } catch (const SignatureError& e) {
        return Fail(e.what());
    } catch (const std::filesystem::filesystem_error& e) {
        return Fail(e.what());
    }
}
