/*
 * Gives the text under which each value is saved, so the code that writes a value and the code
 * that reads it cannot drift apart. Plain keys are used as they stand, while prefixes are joined
 * at run time with an id or a name. Changing a text does not move stored data: the old value stays
 * under its old key and the new one reads as missing.
 */
#pragma once

#include <QString>

// Every persisted key is named once here.
namespace StoreKeys {
inline const QString appLang = QStringLiteral("app_lang");
inline const QString playlists = QStringLiteral("playlists");
inline const QString activePlaylistId = QStringLiteral("active_playlist_id");
inline const QString favorites = QStringLiteral("favorites");
inline const QString hideAdult = QStringLiteral("hide_adult");
inline const QString onboarded = QStringLiteral("onboarded");
inline const QString smartRecs = QStringLiteral("smart_recs");
inline const QString parentalPinHash = QStringLiteral("parental_pin_hash");
inline const QString watchHistory = QStringLiteral("watch_history");
inline const QString knownPeople = QStringLiteral("known_people");
inline const QString vodPeople = QStringLiteral("vod_people");
inline const QString deviceId = QStringLiteral("device_id");
inline const QString announcement = QStringLiteral("announcement");
inline const QString playlistPools = QStringLiteral("playlist_pools");
inline const QString domainMoves = QStringLiteral("domain_moves");
inline const QString notifInbox = QStringLiteral("notif_inbox");
inline const QString launchAds = QStringLiteral("launch_ads");
inline const QString webRev = QStringLiteral("web_rev");
inline const QString tasteEvents = QStringLiteral("taste_events");
inline const QString vpnConfig = QStringLiteral("vpn_config");

inline const QString settingPrefix = QStringLiteral("setting_");
// Playlist "42" has its cache time under "channels_42_ts" and its list in the file
// "channels_42.json".
inline const QString channelsPrefix = QStringLiteral("channels_");
inline const QString poolPrefix = QStringLiteral("pool_");
inline const QString knownPrefix = QStringLiteral("known_");
inline const QString activePrefix = QStringLiteral("active_");
} // namespace StoreKeys

// Names of the generic settings ("setting_" + name).
namespace Settings {
// These are only the second half of a key; used without the prefix, one would name a different
// entry.
inline const QString audioLang = QStringLiteral("audio_lang");
inline const QString subLang = QStringLiteral("sub_lang");
inline const QString liveBuffer = QStringLiteral("live_buffer");
inline const QString miniOnExit = QStringLiteral("mini_on_exit");
inline const QString videoFit = QStringLiteral("video_fit");
} // namespace Settings
