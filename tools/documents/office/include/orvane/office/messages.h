// The Office readers' messages: each code with its French sentence. Pages
// translate them through the dictionary section of the _ooxml module.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::office {

inline constexpr Message kOfficeMessageList[] = {
    {"notWorkbook", "Ce fichier n'est pas un classeur .xlsx (partie xl/workbook.xml absente)."},
    {"noReadableSheet", "Aucune feuille lisible dans ce classeur."},
    {"notDocument", "Ce fichier n'est pas un document .docx (partie word/document.xml absente)."},
};

inline constexpr MessageTable kOfficeMessages{"_ooxml", kOfficeMessageList};

}  // namespace orvane::office
