// The French sentences of the privacy and developer tools' engine parts (QR
// codes, JWT, proof dossier, encodings, passwords), translated in the
// dictionary section of the pages' shared base `_privacy`.
#pragma once

#include "orvane/common/messages.h"

namespace orvane::textdev {

inline constexpr Message kPrivacyMessageList[] = {
    {"qrEmpty", "Saisissez le contenu du QR code."},
    {"qrTooLong", "Contenu trop long pour un QR code."},
    {"jwtParts", "Un JWT compte exactement trois parties séparées par un point."},
    {"jwtUnreadable", "Jeton illisible : l'en-tête ou la charge utile n'est pas un JSON valide en base64url."},
    {"base64Invalid", "Ce n'est pas du Base64 valide."},
    {"urlInvalid", "Entrée invalide."},
    {"passwordNoClass", "Sélectionnez au moins un type de caractère."},
    {"passwordRandomShort", "Pas assez d'octets aléatoires pour ce mot de passe."},
    {"hashAlgorithm", "Algorithme d'empreinte inconnu : {name}."},
    {"dossierNoManifest", "Aucun manifeste Orvane unique et lisible n'a été trouvé dans cette archive."},
};
inline constexpr MessageTable kPrivacyMessages{"_privacy", kPrivacyMessageList};

inline EngineError privacyError(std::string_view code, const nlohmann::json& params = nlohmann::json::object()) {
  return tableError(kPrivacyMessages, code, params);
}

}  // namespace orvane::textdev
