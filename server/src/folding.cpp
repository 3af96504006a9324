#include "folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

namespace server {

namespace {

struct Fold {
    char32_t from;
    const char* to;  // UTF-8
};

// Each letter of the Latin, Greek and Cyrillic blocks that is not already a
// plain lower-case letter: its lower case without its marks (from Unicode's
// decompositions), with ligatures and barred or stroked letters spelled out.
constexpr Fold FOLDS[] = {
    {0x00C0, "a"}, {0x00C1, "a"}, {0x00C2, "a"}, {0x00C3, "a"},
    {0x00C4, "a"}, {0x00C5, "a"}, {0x00C6, "ae"}, {0x00C7, "c"},
    {0x00C8, "e"}, {0x00C9, "e"}, {0x00CA, "e"}, {0x00CB, "e"},
    {0x00CC, "i"}, {0x00CD, "i"}, {0x00CE, "i"}, {0x00CF, "i"},
    {0x00D0, "d"}, {0x00D1, "n"}, {0x00D2, "o"}, {0x00D3, "o"},
    {0x00D4, "o"}, {0x00D5, "o"}, {0x00D6, "o"}, {0x00D8, "o"},
    {0x00D9, "u"}, {0x00DA, "u"}, {0x00DB, "u"}, {0x00DC, "u"},
    {0x00DD, "y"}, {0x00DE, "th"}, {0x00DF, "ss"}, {0x00E0, "a"},
    {0x00E1, "a"}, {0x00E2, "a"}, {0x00E3, "a"}, {0x00E4, "a"},
    {0x00E5, "a"}, {0x00E6, "ae"}, {0x00E7, "c"}, {0x00E8, "e"},
    {0x00E9, "e"}, {0x00EA, "e"}, {0x00EB, "e"}, {0x00EC, "i"},
    {0x00ED, "i"}, {0x00EE, "i"}, {0x00EF, "i"}, {0x00F0, "d"},
    {0x00F1, "n"}, {0x00F2, "o"}, {0x00F3, "o"}, {0x00F4, "o"},
    {0x00F5, "o"}, {0x00F6, "o"}, {0x00F8, "o"}, {0x00F9, "u"},
    {0x00FA, "u"}, {0x00FB, "u"}, {0x00FC, "u"}, {0x00FD, "y"},
    {0x00FE, "th"}, {0x00FF, "y"}, {0x0100, "a"}, {0x0101, "a"},
    {0x0102, "a"}, {0x0103, "a"}, {0x0104, "a"}, {0x0105, "a"},
    {0x0106, "c"}, {0x0107, "c"}, {0x0108, "c"}, {0x0109, "c"},
    {0x010A, "c"}, {0x010B, "c"}, {0x010C, "c"}, {0x010D, "c"},
    {0x010E, "d"}, {0x010F, "d"}, {0x0110, "d"}, {0x0111, "d"},
    {0x0112, "e"}, {0x0113, "e"}, {0x0114, "e"}, {0x0115, "e"},
    {0x0116, "e"}, {0x0117, "e"}, {0x0118, "e"}, {0x0119, "e"},
    {0x011A, "e"}, {0x011B, "e"}, {0x011C, "g"}, {0x011D, "g"},
    {0x011E, "g"}, {0x011F, "g"}, {0x0120, "g"}, {0x0121, "g"},
    {0x0122, "g"}, {0x0123, "g"}, {0x0124, "h"}, {0x0125, "h"},
    {0x0126, "h"}, {0x0127, "h"}, {0x0128, "i"}, {0x0129, "i"},
    {0x012A, "i"}, {0x012B, "i"}, {0x012C, "i"}, {0x012D, "i"},
    {0x012E, "i"}, {0x012F, "i"}, {0x0130, "i"}, {0x0131, "i"},
    {0x0132, "ij"}, {0x0133, "ij"}, {0x0134, "j"}, {0x0135, "j"},
    {0x0136, "k"}, {0x0137, "k"}, {0x0138, "k"}, {0x0139, "l"},
    {0x013A, "l"}, {0x013B, "l"}, {0x013C, "l"}, {0x013D, "l"},
    {0x013E, "l"}, {0x013F, "l"}, {0x0140, "l"}, {0x0141, "l"},
    {0x0142, "l"}, {0x0143, "n"}, {0x0144, "n"}, {0x0145, "n"},
    {0x0146, "n"}, {0x0147, "n"}, {0x0148, "n"}, {0x0149, "n"},
    {0x014A, "n"}, {0x014B, "n"}, {0x014C, "o"}, {0x014D, "o"},
    {0x014E, "o"}, {0x014F, "o"}, {0x0150, "o"}, {0x0151, "o"},
    {0x0152, "oe"}, {0x0153, "oe"}, {0x0154, "r"}, {0x0155, "r"},
    {0x0156, "r"}, {0x0157, "r"}, {0x0158, "r"}, {0x0159, "r"},
    {0x015A, "s"}, {0x015B, "s"}, {0x015C, "s"}, {0x015D, "s"},
    {0x015E, "s"}, {0x015F, "s"}, {0x0160, "s"}, {0x0161, "s"},
    {0x0162, "t"}, {0x0163, "t"}, {0x0164, "t"}, {0x0165, "t"},
    {0x0166, "t"}, {0x0167, "t"}, {0x0168, "u"}, {0x0169, "u"},
    {0x016A, "u"}, {0x016B, "u"}, {0x016C, "u"}, {0x016D, "u"},
    {0x016E, "u"}, {0x016F, "u"}, {0x0170, "u"}, {0x0171, "u"},
    {0x0172, "u"}, {0x0173, "u"}, {0x0174, "w"}, {0x0175, "w"},
    {0x0176, "y"}, {0x0177, "y"}, {0x0178, "y"}, {0x0179, "z"},
    {0x017A, "z"}, {0x017B, "z"}, {0x017C, "z"}, {0x017D, "z"},
    {0x017E, "z"}, {0x017F, "s"}, {0x0180, "b"}, {0x0181, "\xC9\x93"},
    {0x0182, "\xC6\x83"}, {0x0184, "\xC6\x85"}, {0x0186, "\xC9\x94"}, {0x0187, "\xC6\x88"},
    {0x0189, "\xC9\x96"}, {0x018A, "\xC9\x97"}, {0x018B, "\xC6\x8C"}, {0x018E, "\xC7\x9D"},
    {0x018F, "\xC9\x99"}, {0x0190, "\xC9\x9B"}, {0x0191, "\xC6\x92"}, {0x0193, "\xC9\xA0"},
    {0x0194, "\xC9\xA3"}, {0x0196, "\xC9\xA9"}, {0x0197, "i"}, {0x0198, "\xC6\x99"},
    {0x019C, "\xC9\xAF"}, {0x019D, "\xC9\xB2"}, {0x019F, "\xC9\xB5"}, {0x01A0, "o"},
    {0x01A1, "o"}, {0x01A2, "\xC6\xA3"}, {0x01A4, "\xC6\xA5"}, {0x01A6, "\xCA\x80"},
    {0x01A7, "\xC6\xA8"}, {0x01A9, "\xCA\x83"}, {0x01AC, "\xC6\xAD"}, {0x01AE, "\xCA\x88"},
    {0x01AF, "u"}, {0x01B0, "u"}, {0x01B1, "\xCA\x8A"}, {0x01B2, "\xCA\x8B"},
    {0x01B3, "\xC6\xB4"}, {0x01B5, "z"}, {0x01B6, "z"}, {0x01B7, "\xCA\x92"},
    {0x01B8, "\xC6\xB9"}, {0x01BC, "\xC6\xBD"}, {0x01C4, "\xC7\x86"}, {0x01C5, "\xC7\x86"},
    {0x01C7, "\xC7\x89"}, {0x01C8, "\xC7\x89"}, {0x01CA, "\xC7\x8C"}, {0x01CB, "\xC7\x8C"},
    {0x01CD, "a"}, {0x01CE, "a"}, {0x01CF, "i"}, {0x01D0, "i"},
    {0x01D1, "o"}, {0x01D2, "o"}, {0x01D3, "u"}, {0x01D4, "u"},
    {0x01D5, "u"}, {0x01D6, "u"}, {0x01D7, "u"}, {0x01D8, "u"},
    {0x01D9, "u"}, {0x01DA, "u"}, {0x01DB, "u"}, {0x01DC, "u"},
    {0x01DE, "a"}, {0x01DF, "a"}, {0x01E0, "a"}, {0x01E1, "a"},
    {0x01E2, "\xC3\xA6"}, {0x01E3, "\xC3\xA6"}, {0x01E4, "g"}, {0x01E5, "g"},
    {0x01E6, "g"}, {0x01E7, "g"}, {0x01E8, "k"}, {0x01E9, "k"},
    {0x01EA, "o"}, {0x01EB, "o"}, {0x01EC, "o"}, {0x01ED, "o"},
    {0x01EE, "\xCA\x92"}, {0x01EF, "\xCA\x92"}, {0x01F0, "j"}, {0x01F1, "\xC7\xB3"},
    {0x01F2, "\xC7\xB3"}, {0x01F4, "g"}, {0x01F5, "g"}, {0x01F6, "\xC6\x95"},
    {0x01F7, "\xC6\xBF"}, {0x01F8, "n"}, {0x01F9, "n"}, {0x01FA, "a"},
    {0x01FB, "a"}, {0x01FC, "\xC3\xA6"}, {0x01FD, "\xC3\xA6"}, {0x01FE, "\xC3\xB8"},
    {0x01FF, "\xC3\xB8"}, {0x0200, "a"}, {0x0201, "a"}, {0x0202, "a"},
    {0x0203, "a"}, {0x0204, "e"}, {0x0205, "e"}, {0x0206, "e"},
    {0x0207, "e"}, {0x0208, "i"}, {0x0209, "i"}, {0x020A, "i"},
    {0x020B, "i"}, {0x020C, "o"}, {0x020D, "o"}, {0x020E, "o"},
    {0x020F, "o"}, {0x0210, "r"}, {0x0211, "r"}, {0x0212, "r"},
    {0x0213, "r"}, {0x0214, "u"}, {0x0215, "u"}, {0x0216, "u"},
    {0x0217, "u"}, {0x0218, "s"}, {0x0219, "s"}, {0x021A, "t"},
    {0x021B, "t"}, {0x021C, "\xC8\x9D"}, {0x021E, "h"}, {0x021F, "h"},
    {0x0220, "\xC6\x9E"}, {0x0222, "\xC8\xA3"}, {0x0224, "\xC8\xA5"}, {0x0226, "a"},
    {0x0227, "a"}, {0x0228, "e"}, {0x0229, "e"}, {0x022A, "o"},
    {0x022B, "o"}, {0x022C, "o"}, {0x022D, "o"}, {0x022E, "o"},
    {0x022F, "o"}, {0x0230, "o"}, {0x0231, "o"}, {0x0232, "y"},
    {0x0233, "y"}, {0x023A, "a"}, {0x023B, "c"}, {0x023C, "c"},
    {0x023D, "\xC6\x9A"}, {0x023E, "\xE2\xB1\xA6"}, {0x0241, "\xC9\x82"}, {0x0243, "\xC6\x80"},
    {0x0244, "\xCA\x89"}, {0x0245, "\xCA\x8C"}, {0x0246, "e"}, {0x0247, "e"},
    {0x0248, "j"}, {0x0249, "j"}, {0x024A, "\xC9\x8B"}, {0x024C, "r"},
    {0x024D, "r"}, {0x024E, "y"}, {0x024F, "y"}, {0x0370, "\xCD\xB1"},
    {0x0372, "\xCD\xB3"}, {0x0374, "\xCA\xB9"}, {0x0376, "\xCD\xB7"}, {0x037F, "\xCF\xB3"},
    {0x0386, "\xCE\xB1"}, {0x0388, "\xCE\xB5"}, {0x0389, "\xCE\xB7"}, {0x038A, "\xCE\xB9"},
    {0x038C, "\xCE\xBF"}, {0x038E, "\xCF\x85"}, {0x038F, "\xCF\x89"}, {0x0390, "\xCE\xB9"},
    {0x0391, "\xCE\xB1"}, {0x0392, "\xCE\xB2"}, {0x0393, "\xCE\xB3"}, {0x0394, "\xCE\xB4"},
    {0x0395, "\xCE\xB5"}, {0x0396, "\xCE\xB6"}, {0x0397, "\xCE\xB7"}, {0x0398, "\xCE\xB8"},
    {0x0399, "\xCE\xB9"}, {0x039A, "\xCE\xBA"}, {0x039B, "\xCE\xBB"}, {0x039C, "\xCE\xBC"},
    {0x039D, "\xCE\xBD"}, {0x039E, "\xCE\xBE"}, {0x039F, "\xCE\xBF"}, {0x03A0, "\xCF\x80"},
    {0x03A1, "\xCF\x81"}, {0x03A3, "\xCF\x83"}, {0x03A4, "\xCF\x84"}, {0x03A5, "\xCF\x85"},
    {0x03A6, "\xCF\x86"}, {0x03A7, "\xCF\x87"}, {0x03A8, "\xCF\x88"}, {0x03A9, "\xCF\x89"},
    {0x03AA, "\xCE\xB9"}, {0x03AB, "\xCF\x85"}, {0x03AC, "\xCE\xB1"}, {0x03AD, "\xCE\xB5"},
    {0x03AE, "\xCE\xB7"}, {0x03AF, "\xCE\xB9"}, {0x03B0, "\xCF\x85"}, {0x03C2, "\xCF\x83"},
    {0x03CA, "\xCE\xB9"}, {0x03CB, "\xCF\x85"}, {0x03CC, "\xCE\xBF"}, {0x03CD, "\xCF\x85"},
    {0x03CE, "\xCF\x89"}, {0x03CF, "\xCF\x97"}, {0x03D3, "\xCF\x92"}, {0x03D4, "\xCF\x92"},
    {0x03D8, "\xCF\x99"}, {0x03DA, "\xCF\x9B"}, {0x03DC, "\xCF\x9D"}, {0x03DE, "\xCF\x9F"},
    {0x03E0, "\xCF\xA1"}, {0x03E2, "\xCF\xA3"}, {0x03E4, "\xCF\xA5"}, {0x03E6, "\xCF\xA7"},
    {0x03E8, "\xCF\xA9"}, {0x03EA, "\xCF\xAB"}, {0x03EC, "\xCF\xAD"}, {0x03EE, "\xCF\xAF"},
    {0x03F4, "\xCE\xB8"}, {0x03F7, "\xCF\xB8"}, {0x03F9, "\xCF\xB2"}, {0x03FA, "\xCF\xBB"},
    {0x03FD, "\xCD\xBB"}, {0x03FE, "\xCD\xBC"}, {0x03FF, "\xCD\xBD"}, {0x0400, "\xD0\xB5"},
    {0x0401, "\xD0\xB5"}, {0x0402, "\xD1\x92"}, {0x0403, "\xD0\xB3"}, {0x0404, "\xD1\x94"},
    {0x0405, "\xD1\x95"}, {0x0406, "\xD1\x96"}, {0x0407, "\xD1\x96"}, {0x0408, "\xD1\x98"},
    {0x0409, "\xD1\x99"}, {0x040A, "\xD1\x9A"}, {0x040B, "\xD1\x9B"}, {0x040C, "\xD0\xBA"},
    {0x040D, "\xD0\xB8"}, {0x040E, "\xD1\x83"}, {0x040F, "\xD1\x9F"}, {0x0410, "\xD0\xB0"},
    {0x0411, "\xD0\xB1"}, {0x0412, "\xD0\xB2"}, {0x0413, "\xD0\xB3"}, {0x0414, "\xD0\xB4"},
    {0x0415, "\xD0\xB5"}, {0x0416, "\xD0\xB6"}, {0x0417, "\xD0\xB7"}, {0x0418, "\xD0\xB8"},
    {0x0419, "\xD0\xB8"}, {0x041A, "\xD0\xBA"}, {0x041B, "\xD0\xBB"}, {0x041C, "\xD0\xBC"},
    {0x041D, "\xD0\xBD"}, {0x041E, "\xD0\xBE"}, {0x041F, "\xD0\xBF"}, {0x0420, "\xD1\x80"},
    {0x0421, "\xD1\x81"}, {0x0422, "\xD1\x82"}, {0x0423, "\xD1\x83"}, {0x0424, "\xD1\x84"},
    {0x0425, "\xD1\x85"}, {0x0426, "\xD1\x86"}, {0x0427, "\xD1\x87"}, {0x0428, "\xD1\x88"},
    {0x0429, "\xD1\x89"}, {0x042A, "\xD1\x8A"}, {0x042B, "\xD1\x8B"}, {0x042C, "\xD1\x8C"},
    {0x042D, "\xD1\x8D"}, {0x042E, "\xD1\x8E"}, {0x042F, "\xD1\x8F"}, {0x0439, "\xD0\xB8"},
    {0x0450, "\xD0\xB5"}, {0x0451, "\xD0\xB5"}, {0x0453, "\xD0\xB3"}, {0x0457, "\xD1\x96"},
    {0x045C, "\xD0\xBA"}, {0x045D, "\xD0\xB8"}, {0x045E, "\xD1\x83"}, {0x0460, "\xD1\xA1"},
    {0x0462, "\xD1\xA3"}, {0x0464, "\xD1\xA5"}, {0x0466, "\xD1\xA7"}, {0x0468, "\xD1\xA9"},
    {0x046A, "\xD1\xAB"}, {0x046C, "\xD1\xAD"}, {0x046E, "\xD1\xAF"}, {0x0470, "\xD1\xB1"},
    {0x0472, "\xD1\xB3"}, {0x0474, "\xD1\xB5"}, {0x0476, "\xD1\xB5"}, {0x0477, "\xD1\xB5"},
    {0x0478, "\xD1\xB9"}, {0x047A, "\xD1\xBB"}, {0x047C, "\xD1\xBD"}, {0x047E, "\xD1\xBF"},
    {0x0480, "\xD2\x81"}, {0x048A, "\xD2\x8B"}, {0x048C, "\xD2\x8D"}, {0x048E, "\xD2\x8F"},
    {0x0490, "\xD2\x91"}, {0x0492, "\xD2\x93"}, {0x0494, "\xD2\x95"}, {0x0496, "\xD2\x97"},
    {0x0498, "\xD2\x99"}, {0x049A, "\xD2\x9B"}, {0x049C, "\xD2\x9D"}, {0x049E, "\xD2\x9F"},
    {0x04A0, "\xD2\xA1"}, {0x04A2, "\xD2\xA3"}, {0x04A4, "\xD2\xA5"}, {0x04A6, "\xD2\xA7"},
    {0x04A8, "\xD2\xA9"}, {0x04AA, "\xD2\xAB"}, {0x04AC, "\xD2\xAD"}, {0x04AE, "\xD2\xAF"},
    {0x04B0, "\xD2\xB1"}, {0x04B2, "\xD2\xB3"}, {0x04B4, "\xD2\xB5"}, {0x04B6, "\xD2\xB7"},
    {0x04B8, "\xD2\xB9"}, {0x04BA, "\xD2\xBB"}, {0x04BC, "\xD2\xBD"}, {0x04BE, "\xD2\xBF"},
    {0x04C0, "\xD3\x8F"}, {0x04C1, "\xD0\xB6"}, {0x04C2, "\xD0\xB6"}, {0x04C3, "\xD3\x84"},
    {0x04C5, "\xD3\x86"}, {0x04C7, "\xD3\x88"}, {0x04C9, "\xD3\x8A"}, {0x04CB, "\xD3\x8C"},
    {0x04CD, "\xD3\x8E"}, {0x04D0, "\xD0\xB0"}, {0x04D1, "\xD0\xB0"}, {0x04D2, "\xD0\xB0"},
    {0x04D3, "\xD0\xB0"}, {0x04D4, "\xD3\x95"}, {0x04D6, "\xD0\xB5"}, {0x04D7, "\xD0\xB5"},
    {0x04D8, "\xD3\x99"}, {0x04DA, "\xD3\x99"}, {0x04DB, "\xD3\x99"}, {0x04DC, "\xD0\xB6"},
    {0x04DD, "\xD0\xB6"}, {0x04DE, "\xD0\xB7"}, {0x04DF, "\xD0\xB7"}, {0x04E0, "\xD3\xA1"},
    {0x04E2, "\xD0\xB8"}, {0x04E3, "\xD0\xB8"}, {0x04E4, "\xD0\xB8"}, {0x04E5, "\xD0\xB8"},
    {0x04E6, "\xD0\xBE"}, {0x04E7, "\xD0\xBE"}, {0x04E8, "\xD3\xA9"}, {0x04EA, "\xD3\xA9"},
    {0x04EB, "\xD3\xA9"}, {0x04EC, "\xD1\x8D"}, {0x04ED, "\xD1\x8D"}, {0x04EE, "\xD1\x83"},
    {0x04EF, "\xD1\x83"}, {0x04F0, "\xD1\x83"}, {0x04F1, "\xD1\x83"}, {0x04F2, "\xD1\x83"},
    {0x04F3, "\xD1\x83"}, {0x04F4, "\xD1\x87"}, {0x04F5, "\xD1\x87"}, {0x04F6, "\xD3\xB7"},
    {0x04F8, "\xD1\x8B"}, {0x04F9, "\xD1\x8B"}, {0x04FA, "\xD3\xBB"}, {0x04FC, "\xD3\xBD"},
    {0x04FE, "\xD3\xBF"}, {0x0500, "\xD4\x81"}, {0x0502, "\xD4\x83"}, {0x0504, "\xD4\x85"},
    {0x0506, "\xD4\x87"}, {0x0508, "\xD4\x89"}, {0x050A, "\xD4\x8B"}, {0x050C, "\xD4\x8D"},
    {0x050E, "\xD4\x8F"}, {0x0510, "\xD4\x91"}, {0x0512, "\xD4\x93"}, {0x0514, "\xD4\x95"},
    {0x0516, "\xD4\x97"}, {0x0518, "\xD4\x99"}, {0x051A, "\xD4\x9B"}, {0x051C, "\xD4\x9D"},
    {0x051E, "\xD4\x9F"}, {0x0520, "\xD4\xA1"}, {0x0522, "\xD4\xA3"}, {0x0524, "\xD4\xA5"},
    {0x0526, "\xD4\xA7"}, {0x0528, "\xD4\xA9"}, {0x052A, "\xD4\xAB"}, {0x052C, "\xD4\xAD"},
    {0x052E, "\xD4\xAF"}, {0x1E00, "a"}, {0x1E01, "a"}, {0x1E02, "b"},
    {0x1E03, "b"}, {0x1E04, "b"}, {0x1E05, "b"}, {0x1E06, "b"},
    {0x1E07, "b"}, {0x1E08, "c"}, {0x1E09, "c"}, {0x1E0A, "d"},
    {0x1E0B, "d"}, {0x1E0C, "d"}, {0x1E0D, "d"}, {0x1E0E, "d"},
    {0x1E0F, "d"}, {0x1E10, "d"}, {0x1E11, "d"}, {0x1E12, "d"},
    {0x1E13, "d"}, {0x1E14, "e"}, {0x1E15, "e"}, {0x1E16, "e"},
    {0x1E17, "e"}, {0x1E18, "e"}, {0x1E19, "e"}, {0x1E1A, "e"},
    {0x1E1B, "e"}, {0x1E1C, "e"}, {0x1E1D, "e"}, {0x1E1E, "f"},
    {0x1E1F, "f"}, {0x1E20, "g"}, {0x1E21, "g"}, {0x1E22, "h"},
    {0x1E23, "h"}, {0x1E24, "h"}, {0x1E25, "h"}, {0x1E26, "h"},
    {0x1E27, "h"}, {0x1E28, "h"}, {0x1E29, "h"}, {0x1E2A, "h"},
    {0x1E2B, "h"}, {0x1E2C, "i"}, {0x1E2D, "i"}, {0x1E2E, "i"},
    {0x1E2F, "i"}, {0x1E30, "k"}, {0x1E31, "k"}, {0x1E32, "k"},
    {0x1E33, "k"}, {0x1E34, "k"}, {0x1E35, "k"}, {0x1E36, "l"},
    {0x1E37, "l"}, {0x1E38, "l"}, {0x1E39, "l"}, {0x1E3A, "l"},
    {0x1E3B, "l"}, {0x1E3C, "l"}, {0x1E3D, "l"}, {0x1E3E, "m"},
    {0x1E3F, "m"}, {0x1E40, "m"}, {0x1E41, "m"}, {0x1E42, "m"},
    {0x1E43, "m"}, {0x1E44, "n"}, {0x1E45, "n"}, {0x1E46, "n"},
    {0x1E47, "n"}, {0x1E48, "n"}, {0x1E49, "n"}, {0x1E4A, "n"},
    {0x1E4B, "n"}, {0x1E4C, "o"}, {0x1E4D, "o"}, {0x1E4E, "o"},
    {0x1E4F, "o"}, {0x1E50, "o"}, {0x1E51, "o"}, {0x1E52, "o"},
    {0x1E53, "o"}, {0x1E54, "p"}, {0x1E55, "p"}, {0x1E56, "p"},
    {0x1E57, "p"}, {0x1E58, "r"}, {0x1E59, "r"}, {0x1E5A, "r"},
    {0x1E5B, "r"}, {0x1E5C, "r"}, {0x1E5D, "r"}, {0x1E5E, "r"},
    {0x1E5F, "r"}, {0x1E60, "s"}, {0x1E61, "s"}, {0x1E62, "s"},
    {0x1E63, "s"}, {0x1E64, "s"}, {0x1E65, "s"}, {0x1E66, "s"},
    {0x1E67, "s"}, {0x1E68, "s"}, {0x1E69, "s"}, {0x1E6A, "t"},
    {0x1E6B, "t"}, {0x1E6C, "t"}, {0x1E6D, "t"}, {0x1E6E, "t"},
    {0x1E6F, "t"}, {0x1E70, "t"}, {0x1E71, "t"}, {0x1E72, "u"},
    {0x1E73, "u"}, {0x1E74, "u"}, {0x1E75, "u"}, {0x1E76, "u"},
    {0x1E77, "u"}, {0x1E78, "u"}, {0x1E79, "u"}, {0x1E7A, "u"},
    {0x1E7B, "u"}, {0x1E7C, "v"}, {0x1E7D, "v"}, {0x1E7E, "v"},
    {0x1E7F, "v"}, {0x1E80, "w"}, {0x1E81, "w"}, {0x1E82, "w"},
    {0x1E83, "w"}, {0x1E84, "w"}, {0x1E85, "w"}, {0x1E86, "w"},
    {0x1E87, "w"}, {0x1E88, "w"}, {0x1E89, "w"}, {0x1E8A, "x"},
    {0x1E8B, "x"}, {0x1E8C, "x"}, {0x1E8D, "x"}, {0x1E8E, "y"},
    {0x1E8F, "y"}, {0x1E90, "z"}, {0x1E91, "z"}, {0x1E92, "z"},
    {0x1E93, "z"}, {0x1E94, "z"}, {0x1E95, "z"}, {0x1E96, "h"},
    {0x1E97, "t"}, {0x1E98, "w"}, {0x1E99, "y"}, {0x1E9B, "\xC5\xBF"},
    {0x1E9E, "ss"}, {0x1EA0, "a"}, {0x1EA1, "a"}, {0x1EA2, "a"},
    {0x1EA3, "a"}, {0x1EA4, "a"}, {0x1EA5, "a"}, {0x1EA6, "a"},
    {0x1EA7, "a"}, {0x1EA8, "a"}, {0x1EA9, "a"}, {0x1EAA, "a"},
    {0x1EAB, "a"}, {0x1EAC, "a"}, {0x1EAD, "a"}, {0x1EAE, "a"},
    {0x1EAF, "a"}, {0x1EB0, "a"}, {0x1EB1, "a"}, {0x1EB2, "a"},
    {0x1EB3, "a"}, {0x1EB4, "a"}, {0x1EB5, "a"}, {0x1EB6, "a"},
    {0x1EB7, "a"}, {0x1EB8, "e"}, {0x1EB9, "e"}, {0x1EBA, "e"},
    {0x1EBB, "e"}, {0x1EBC, "e"}, {0x1EBD, "e"}, {0x1EBE, "e"},
    {0x1EBF, "e"}, {0x1EC0, "e"}, {0x1EC1, "e"}, {0x1EC2, "e"},
    {0x1EC3, "e"}, {0x1EC4, "e"}, {0x1EC5, "e"}, {0x1EC6, "e"},
    {0x1EC7, "e"}, {0x1EC8, "i"}, {0x1EC9, "i"}, {0x1ECA, "i"},
    {0x1ECB, "i"}, {0x1ECC, "o"}, {0x1ECD, "o"}, {0x1ECE, "o"},
    {0x1ECF, "o"}, {0x1ED0, "o"}, {0x1ED1, "o"}, {0x1ED2, "o"},
    {0x1ED3, "o"}, {0x1ED4, "o"}, {0x1ED5, "o"}, {0x1ED6, "o"},
    {0x1ED7, "o"}, {0x1ED8, "o"}, {0x1ED9, "o"}, {0x1EDA, "o"},
    {0x1EDB, "o"}, {0x1EDC, "o"}, {0x1EDD, "o"}, {0x1EDE, "o"},
    {0x1EDF, "o"}, {0x1EE0, "o"}, {0x1EE1, "o"}, {0x1EE2, "o"},
    {0x1EE3, "o"}, {0x1EE4, "u"}, {0x1EE5, "u"}, {0x1EE6, "u"},
    {0x1EE7, "u"}, {0x1EE8, "u"}, {0x1EE9, "u"}, {0x1EEA, "u"},
    {0x1EEB, "u"}, {0x1EEC, "u"}, {0x1EED, "u"}, {0x1EEE, "u"},
    {0x1EEF, "u"}, {0x1EF0, "u"}, {0x1EF1, "u"}, {0x1EF2, "y"},
    {0x1EF3, "y"}, {0x1EF4, "y"}, {0x1EF5, "y"}, {0x1EF6, "y"},
    {0x1EF7, "y"}, {0x1EF8, "y"}, {0x1EF9, "y"}, {0x1EFA, "\xE1\xBB\xBB"},
    {0x1EFC, "\xE1\xBB\xBD"}, {0x1EFE, "\xE1\xBB\xBF"},
};

static_assert(std::is_sorted(std::begin(FOLDS), std::end(FOLDS),
                             [](const Fold& a, const Fold& b) { return a.from < b.from; }));

// The code point at text[i] and its length; a malformed byte stands for itself.
std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    const std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len <= 1 || i + len > text.size())
        return {b0, 1};
    char32_t cp = b0 & (0x7Fu >> len);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    return {cp, len};
}

bool is_combining_mark(char32_t cp) { return cp >= 0x300 && cp <= 0x36F; }

}  // namespace

std::string folded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            ++i;
            continue;
        }
        const auto [cp, len] = decode(text, i);
        const auto fold = std::lower_bound(std::begin(FOLDS), std::end(FOLDS), cp,
                                           [](const Fold& f, char32_t value) { return f.from < value; });
        if (fold != std::end(FOLDS) && fold->from == cp)
            out += fold->to;
        else if (!is_combining_mark(cp))
            out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

}  // namespace server
