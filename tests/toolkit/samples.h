// Message bodies that several of the toolkit's tests share, spelled as the toolkit writes them.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "test_bytes.h"
#include "test_platform.h"
#include "test_syncml.h"

namespace tyko::test {

constexpr SmlEncoding kXml = SML_ENCODING_XML;
constexpr SmlEncoding kWbxml = SML_ENCODING_WBXML;

std::string element(const std::string& inName, const std::string& inContent);
std::string metInf(const std::string& inName, const std::string& inContent);
std::string repeated(const std::string& inText, size_t inCount);

// A Replace with one Item.
std::string replaceWith(const std::string& inItemContent);

// Every command with every child that is both written and read, and all of MetInf.
std::string everyCommand();

// A Put with all of DevInf.
std::string putDevInf();

// A Replace whose Data is announced as TNDS in XML.
std::string replaceWithTnds(const std::string& inData);

// The first Item of a message that starts with a generic command.
const SmlItem& firstItem(const DecodedMessage& inMessage);

}  // namespace tyko::test
