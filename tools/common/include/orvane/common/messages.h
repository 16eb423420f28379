// The French sentences of an engine's errors, kept in one table per domain.
//
// Each entry is a stable code (also the key under which the page's dictionary
// translates it) and its French sentence with {name} placeholders. A table
// names the page module whose dictionary section holds the translations; the
// site build reads every table (see site/builder) and checks the
// translations like any label, so the French exists here only.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "orvane/common/engine_error.h"

namespace orvane {

struct Message {
  std::string_view code;
  std::string_view french;
};

struct MessageTable {
  std::string_view module;  // the page module that translates these codes
  std::span<const Message> messages;
};

// The message of `code` in `table`; std::logic_error for a code it does not
// hold (a programming error, caught by the tests of every throw site).
const Message& messageOf(const MessageTable& table, std::string_view code);

// `french` with each {name} replaced by params[name] (a string as it stands,
// a number as JSON writes it); unknown names stay as written.
std::string fillMessage(std::string_view french, const nlohmann::json& params);

// The error of `code` in `table`, its sentence filled from `params`.
EngineError tableError(const MessageTable& table, std::string_view code,
                       const nlohmann::json& params = nlohmann::json::object());

// The sentence of the boundary's out-of-memory failure, also written into the
// record kept for when not even an error can be allocated (engine_result.cpp).
#define ORVANE_OUT_OF_MEMORY_MESSAGE \
  "Mémoire insuffisante pour ce traitement : essayez avec un fichier plus petit."

// The messages of tools/common: the ZIP reader's and writer's, and the
// boundary's out-of-memory failure. Pages translate them through the
// dictionary section of the _ooxml module, which reads and writes archives.
inline constexpr Message kCommonMessageList[] = {
    {"zipTooSmall", "Ce fichier est trop petit pour être une archive."},
    {"notZip", "Ce fichier n'est pas une archive ZIP (donc ni .xlsx, ni .docx, ni .pptx)."},
    {"zip64Unsupported", "Archive ZIP64 non prise en charge."},
    {"archiveEntryUnreadable", "Contenu illisible dans l'archive : {name}"},
    {"compressionUnsupported", "Compression non prise en charge (méthode {method}) pour {name}."},
    {"emptyArchive", "Archive vide ou illisible."},
    {"zipTooLarge",
     "Archive trop grande : le format ZIP est limité à 65 535 fichiers, à des noms de 65 535 octets et à 4 Go par "
     "fichier comme pour l'ensemble."},
    {"out-of-memory", ORVANE_OUT_OF_MEMORY_MESSAGE},
};

inline constexpr MessageTable kCommonMessages{"_ooxml", kCommonMessageList};

}  // namespace orvane
