/*
 * A compile-time table that pairs language codes with sample sentences in Latin, Cyrillic, Chinese
 * and Thai script, many with accented letters.
 */
#pragma once
// One sentence per game language, as the localisation table would hold them.

#include <array>
#include <string_view>

namespace tb::test {

struct LangSentence {
    std::string_view code, text;
};

// The size is spelled out: an eleventh entry fails to compile until it is raised, while a removed
// one leaves an empty pair at the end.
inline constexpr std::array<LangSentence, 10> kSentences{{
    {"EN", "Not enough resources: need 4 wood."},
    {"DE", "Nicht genug Rohstoffe: Größe, Übung, Straße."},
    {"CN", "资源不足，需要四块木头。"},
    {"PT", "Recursos insuficientes: ação, coração, você."},
    {"FR", "Pas assez de ressources : déjà, où, garçon."},
    {"UA", "Недостатньо ресурсів: їжа, ґанок, єнот."},
    {"RU", "Недостаточно ресурсов: ёж, щука, объём."},
    {"SP", "No hay suficientes recursos: niño, ¿qué?"},
    {"TR", "Yeterli kaynak yok: ağaç, İstanbul, şişe."},
    {"TH", "ทรัพยากรไม่เพียงพอ ต้องใช้ไม้สี่ชิ้น"},
}};

}  // namespace tb::test
