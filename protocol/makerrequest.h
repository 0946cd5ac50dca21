#pragma once

// What every request to the maker's server carries, and the coding of its form bodies. The
// launcher's checks, the contact form, the updater's checks and downloads all build their
// requests with WithMakerFields, and the server reads their bodies with DecodeForm.

#include <map>
#include <string>
#include <string_view>

// What the programs' HTTP clients tell the maker's server of themselves.
inline constexpr const char* MakerClientAgent = "Mozilla/3.0 (compatible)";
inline constexpr const char* MakerClientAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";

// Sets the maker's fields on a request of the HTTP client (its Agent, Accept and NoCache), the
// same for every program: the agent, the accepted types, and "Pragma: no-cache".
template <typename Request>
Request& WithMakerFields(Request& request) {
    request.Agent = MakerClientAgent;
    request.Accept = MakerClientAccept;
    request.NoCache = true;
    return request;
}

// Which characters a form value keeps as they are.
enum class FormKeep {
    LettersAndDigits,          // everything else but the space is "%XX"
    LettersDigitsDashAndLine,  // "-" and "_" kept too
};

// Form encoding of a text of bytes: space as "+", ASCII letters and digits kept (and "-" and "_"
// when asked), every other byte as "%" and two upper-case hexadecimal digits.
std::string FormEncode(std::string_view text, FormKeep keep = FormKeep::LettersAndDigits);

// The bytes of a form-encoded value: "+" is a space and "%" with two hexadecimal digits (either
// case) is that byte; anything else, a "%" without two digits after it included, stands as it is.
std::string DecodeFormValue(std::string_view text);

// The values of a form-encoded body ("a=1&b=x%E9+y"): pairs apart at "&", name and value apart
// at the first "="; a name without "=" has an empty value, and a name given twice keeps its
// first value.
std::map<std::string, std::string> DecodeForm(std::string_view body);
