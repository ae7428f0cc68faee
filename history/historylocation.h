#pragma once

#include <QString>
#include <optional>

// Where the slip history is kept: one SQLite file of the user's (the
// default), a PostgreSQL database that several desks share, or nowhere.
namespace nerufa::history {

struct Location {
    enum class Kind { Off, Sqlite, Postgres };
    Kind kind = Kind::Off;
    QString file; // SQLite
    // PostgreSQL. host may be a folder: the server's Unix socket is there.
    QString host;
    int port = -1;
    QString database;
    QString user;
    QString password;
    QString options; // further libpq settings, "connect_timeout=5;sslmode=require"

    // For messages: the file, or the URL without its password.
    QString describe() const;
};

// Reads a --database or [history] database= text:
//   off                                         no history
//   postgresql://USER:PASSWORD@HOST:PORT/NAME   (also postgres://; ?host=/run/postgresql
//                                               for a socket folder, other ?key=value
//                                               settings go to the client library)
//   sqlite:///PATH/FILE.sqlite, or a plain file path
// Raises HistoryError naming the text when it is none of these.
Location parseLocation(const QString &text);

// $XDG_DATA_HOME/nerufa-slip/history.sqlite
QString defaultFile();
// $XDG_CONFIG_HOME/nerufa-slip/nerufa-slip.conf
QString configFile();

// The history of this run: the --database text when one was given, else
// the configuration file's [history] database=, else the default file.
// Raises HistoryError when the text chosen cannot be read.
Location chosenLocation(const std::optional<QString> &commandLine);

} // namespace nerufa::history
