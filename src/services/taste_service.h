#pragma once

#include "models/channel.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

class DatabaseService;

// The first year from 1930 to 2049 standing as a whole word in `text` (digits, letters and "_"
// around it make it part of a longer word); 0 when there is none. "Film (2019)" -> 2019,
// "1899-01-01" -> 0.
int catalogueYear(QStringView text);

// The genre keys found in a folded text with one blank at each end, in table order.
QStringList genreKeys(const QString &paddedFolded);
// The language key ("dub", "sub", "local") of a folded text with one blank at each end.
std::optional<QString> langKey(const QString &paddedFolded);
// Whether the padded folded text holds one of the words as a whole word.
bool hasWord(const QString &paddedFolded, const QStringList &words);
// The folded words of one genre key ("aksiyon", "bilimkurgu", …) or language key ("dub", "sub",
// "local"); empty for a key the tables do not know.
QStringList genreWords(const QString &key);
QStringList languageWords(const QString &key);

// Learns what the user likes from the movies and series they start, and ranks the rest of the
// catalogue against it. Its only memory is the list of taste events in the store (one per
// distinct title, newest first); the profile is rebuilt from it on every call.
class TasteService
{
public:
    static constexpr qint64 kRecountAfterMs = 21'600'000;
    static constexpr int kMaxEvents = 200;
    static constexpr int kMaxCount = 5;
    static constexpr int kMaxPeople = 6;
    static constexpr int kHistoryLooked = 60;
    static constexpr int kPicks = 5;
    static constexpr int kFirstRound = 15;
    static constexpr int kPerCategory = 2;
    static constexpr double kHalfLifeDays = 45;

    // What a title is made of for the profile.
    struct Features
    {
        QString title;
        int kind = 1;
        QStringList genres;
        QStringList categories;
        QStringList cast;
        QStringList directors;
        int decade = 0;
        QString lang;

        friend bool operator==(const Features &, const Features &) = default;
    };

    // One stored event: the features, when it was last recorded and how many viewings it counts.
    struct Event
    {
        Features features;
        qint64 ts = 0;
        int count = 1;
    };

    // Type, genre, group title, name, display name, release date, cast, director.
    using Raw = std::array<QString, 8>;

    // The texts of a title; `info` values that are not empty win over the record's metadata.
    static Raw raw(const Channel &channel, const QHash<QString, QString> &info = {});
    static Features features(const Raw &raw);
    // Folded names of a people text, at most six.
    static QStringList people(const QString &text);

    // The stored events as they are (damaged storage reads as none).
    static QList<QJsonObject> storedEvents(const DatabaseService &store);
    // One event as the ranking reads it: a time in the future counts as `now`, the count is
    // held to 1…5.
    static Event eventFromJson(const QJsonObject &json, qint64 now);
    static QJsonObject eventToJson(const Features &features, qint64 ts, int count);

    // Records that a movie or series is being watched (other types are ignored). Runs at once;
    // only the store's write to disk completes later.
    static void record(DatabaseService &store, const Channel &channel, const QHash<QString, QString> &info = {});

    // At most five titles of `channels` to suggest, in order; `seed` fixes the random part.
    // Feature extraction and scoring run on a worker.
    static QCoro::Task<QList<Channel>> recommend(DatabaseService &store, ChannelList channels, quint64 seed);

    // Positions of the picked candidates, in pick order. Pure: the same arguments always give
    // the same answer, on every platform.
    static QList<qsizetype> rank(const QList<Event> &events, const QList<Features> &candidates,
                                 const QList<double> &ratings, qint64 now, quint64 seed);
};
