#pragma once
// IMS QTI 2.1 content package: a zip with imsmanifest.xml (IMS Content
// Packaging 1.1), one assessmentItem file per question and the media the
// items show.

#include <string>
#include <string_view>

#include "banks/bank_export.h"

namespace quizora::srv {

inline constexpr std::string_view kQtiNamespace = "http://www.imsglobal.org/xsd/imsqti_v2p1";
inline constexpr std::string_view kImsCpNamespace = "http://www.imsglobal.org/xsd/imscp_v1p1";
inline constexpr std::string_view kQtiItemType = "imsqti_item_xmlv2p1";
// Items written by this program carry it as toolName; their label is our
// kind name, which the reader uses to restore what QTI flattens.
inline constexpr std::string_view kQtiToolName = "Quizora";
// Folder of the pictures and sounds inside the package.
inline constexpr std::string_view kQtiMediaFolder = "media/";

// The assessmentItem document (UTF-8) of one question; number counts from 1
// and makes the identifier "q" + number.
std::string qtiItemXml(const TQuest& quest, std::size_t number, const BankSource& source,
                       BankExportReport& report);

// The package's bytes.
std::string buildQtiPackage(const BankSource& source, BankExportReport& report);

}  // namespace quizora::srv
