// shot: small questions about a screenshot, for the end-to-end tests. Reads binary PPM (P6)
// images, such as `xwd -root -silent | xwdtopnm` writes, and answers on standard output.
//
//   shot size IMAGE                         width and height: "W H"
//   shot pixel IMAGE X Y                    the colour of one pixel: "rrggbb"
//   shot crop IMAGE X Y W H OUT             writes that rectangle as a new PPM
//   shot compare A B                        "same" (status 0) or "N pixels differ" (status 1)
//   shot find IMAGE RRGGBB [X Y W H]        pixels of that colour (in the rectangle, if given):
//                                           "COUNT X0 Y0 X1 Y1" (bounding box), or "0"
//   shot sample IMAGE X Y COLS ROWS DX DY   one colour letter per sampled pixel
//                                           (X + c*DX, Y + r*DY), one line per row
//   shot pixels IMAGE < LINES               for each "X Y [WORDS]" line read, that line with the
//                                           pixel's "rrggbb" added: many pixels in one pass
//   shot colours IMAGE [X Y W H]            one "rrggbb COUNT" line per colour present
//   shot tile-colours IMAGE X Y TW TH COLS ROWS
//                                           one letter per TW x TH tile, one line per row:
//                                           the most frequent colour other than black in
//                                           the tile, or '.' when the tile is all black
//   shot from-xwd XWD OUT [X Y W H]         an X window dump (`xwd -root`; "-" for standard
//                                           input) of a true-colour screen as a PPM, or that
//                                           rectangle of it: a screenshot in one step
//
// Colour letters: '.' black, y yellow, p purple (magenta), g green, c cyan, w white, r red,
// b blue, '?' anything else. Errors go to standard error with status 2.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "files.h"

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned colour(int x, int y) const {
        const unsigned char *p = &rgb[3 * (static_cast<size_t>(y) * width + x)];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    }
};

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "shot: %s\n", message.c_str());
    std::exit(2);
}

// Reads the next header number, skipping white space and comments.
int header_number(FILE *f, const char *path) {
    int c = std::fgetc(f);
    for (;;) {
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r') c = std::fgetc(f);
        if (c != '#') break;
        while (c != '\n' && c != EOF) c = std::fgetc(f);
    }
    if (c < '0' || c > '9') fail(std::string(path) + ": not a binary PPM (P6) image");
    long n = 0;
    while (c >= '0' && c <= '9') {
        n = n * 10 + (c - '0');
        if (n > 1000000) fail(std::string(path) + ": image header out of range");
        c = std::fgetc(f);
    }
    // Exactly one white-space character ends the header's last number.
    return static_cast<int>(n);
}

Image read_ppm(const char *path) {
    FILE *f = std::fopen(path, "rb");
    if (!f) fail(std::string(path) + ": cannot open");
    if (std::fgetc(f) != 'P' || std::fgetc(f) != '6')
        fail(std::string(path) + ": not a binary PPM (P6) image");
    Image img;
    img.width = header_number(f, path);
    img.height = header_number(f, path);
    int maxval = header_number(f, path);
    if (maxval < 1 || maxval > 65535) fail(std::string(path) + ": bad maximum sample value");
    // xwdtopnm writes 16-bit samples when the screen has a colormap installed; colours are
    // compared as 8-bit values.
    const int bytes = maxval > 255 ? 2 : 1;
    std::vector<unsigned char> raw(3 * static_cast<size_t>(img.width) * img.height * bytes);
    if (std::fread(raw.data(), 1, raw.size(), f) != raw.size())
        fail(std::string(path) + ": image data cut short");
    img.rgb.resize(raw.size() / bytes);
    for (size_t i = 0; i < img.rgb.size(); i++) {
        long v = bytes == 2 ? (raw[2 * i] << 8) | raw[2 * i + 1] : raw[i];
        img.rgb[i] = static_cast<unsigned char>((v * 255 + maxval / 2) / maxval);
    }
    std::fclose(f);
    return img;
}

void check_rect(const Image &img, int x, int y, int w, int h);

// An X window dump (XWD version 7, as `xwd` writes it) of a true-colour (or direct-colour) screen
// in Z format, the rectangle x, y, w, h of it (w < 0: the whole image).
Image read_xwd(const char *path, int x, int y, int w, int h) {
    FILE *f = std::string(path) == "-" ? stdin : std::fopen(path, "rb");
    if (!f) fail(std::string(path) + ": cannot open");
    std::vector<unsigned char> data;
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    if (f != stdin) std::fclose(f);
    auto field = [&](int i) -> unsigned long {
        const unsigned char *p = &data[4 * static_cast<size_t>(i)];
        return (static_cast<unsigned long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    };
    if (data.size() < 100 || field(1) != 7) fail(std::string(path) + ": not an X window dump");
    const unsigned long header = field(0), format = field(2), width = field(4), height = field(5),
                        byte_order = field(7), bits = field(11), line = field(12),
                        visual = field(13), ncolors = field(19);
    const unsigned long masks[3] = {field(14), field(15), field(16)};
    if (format != 2 || (visual != 4 && visual != 5) || (bits != 24 && bits != 32) ||
        width > 100000 || height > 100000 || line < width * (bits / 8) || header < 100 ||
        ncolors > 65536)
        fail(std::string(path) + ": not a true-colour Z-format dump");
    const size_t start = header + 12 * ncolors;
    if (data.size() < start || (data.size() - start) / line < height)
        fail(std::string(path) + ": image data cut short");
    if (w < 0) x = 0, y = 0, w = static_cast<int>(width), h = static_cast<int>(height);
    Image img;
    img.width = static_cast<int>(width);
    img.height = static_cast<int>(height);
    check_rect(img, x, y, w, h);
    img.width = w;
    img.height = h;
    img.rgb.resize(3 * static_cast<size_t>(w) * h);
    int shift[3], top[3];
    for (int k = 0; k < 3; k++) {
        if (!masks[k]) fail(std::string(path) + ": a colour mask is empty");
        shift[k] = __builtin_ctzl(masks[k]);
        top[k] = static_cast<int>(masks[k] >> shift[k]);
    }
    const int bytes = static_cast<int>(bits / 8);
    unsigned char *out = img.rgb.data();
    for (int r = 0; r < h; r++) {
        const unsigned char *p = &data[start + (y + r) * line + static_cast<size_t>(x) * bytes];
        for (int c = 0; c < w; c++, p += bytes) {
            unsigned long v = 0;
            for (int b = 0; b < bytes; b++)
                v |= static_cast<unsigned long>(p[byte_order ? bytes - 1 - b : b]) << (8 * b);
            for (int k = 0; k < 3; k++)
                *out++ = static_cast<unsigned char>(
                    (((v & masks[k]) >> shift[k]) * 255 + top[k] / 2) / top[k]);
        }
    }
    return img;
}

void write_ppm(const Image &img, const char *path) {
    std::string bytes =
        "P6\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
    bytes.append(img.rgb.begin(), img.rgb.end());
    std::string error;
    if (!files::write_file(path, bytes.data(), bytes.size(), nullptr, &error))
        fail(std::string(path) + ": cannot write: " + error);
}

char letter(unsigned colour) {
    switch (colour) {
        case 0x000000:
            return '.';
        case 0xFFFF00:
            return 'y';
        case 0xFF00FF:
            return 'p';
        case 0x00FF00:
            return 'g';
        case 0x00FFFF:
            return 'c';
        case 0xFFFFFF:
            return 'w';
        case 0xFF0000:
            return 'r';
        case 0x0000FF:
            return 'b';
        default:
            return '?';
    }
}

int number(const char *s) {
    char *end;
    long v = std::strtol(s, &end, 10);
    if (*s == '\0' || *end != '\0' || v < -1000000 || v > 1000000)
        fail(std::string("not a number: ") + s);
    return static_cast<int>(v);
}

void check_rect(const Image &img, int x, int y, int w, int h) {
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > img.width || y + h > img.height)
        fail("rectangle " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) +
             "x" + std::to_string(h) + " is not inside the " + std::to_string(img.width) + "x" +
             std::to_string(img.height) + " image");
}

void usage() {
    std::fputs(
        "usage: shot size IMAGE | pixel IMAGE X Y | crop IMAGE X Y W H OUT | compare A B |\n"
        "       find IMAGE RRGGBB [X Y W H] | sample IMAGE X Y COLS ROWS DX DY |\n"
        "       pixels IMAGE < LINES | colours IMAGE [X Y W H] |\n"
        "       tile-colours IMAGE X Y TW TH COLS ROWS | from-xwd XWD OUT [X Y W H]\n",
        stderr);
    std::exit(2);
}

}  // namespace

int main(int argc, char **argv) {
    files::keep_standard_descriptors_open();
    if (argc < 3) usage();
    const std::string cmd = argv[1];
    auto args = [&](int n) {
        if (argc != n + 2) usage();
    };
    if (cmd == "size") {
        args(1);
        Image img = read_ppm(argv[2]);
        std::printf("%d %d\n", img.width, img.height);
    } else if (cmd == "pixel") {
        args(3);
        Image img = read_ppm(argv[2]);
        int x = number(argv[3]), y = number(argv[4]);
        check_rect(img, x, y, 1, 1);
        std::printf("%06x\n", img.colour(x, y));
    } else if (cmd == "crop") {
        args(6);
        Image img = read_ppm(argv[2]);
        int x = number(argv[3]), y = number(argv[4]), w = number(argv[5]), h = number(argv[6]);
        check_rect(img, x, y, w, h);
        Image out;
        out.width = w;
        out.height = h;
        for (int r = 0; r < h; r++) {
            const unsigned char *row = &img.rgb[3 * (static_cast<size_t>(y + r) * img.width + x)];
            out.rgb.insert(out.rgb.end(), row, row + 3 * w);
        }
        write_ppm(out, argv[7]);
    } else if (cmd == "compare") {
        args(2);
        Image a = read_ppm(argv[2]), b = read_ppm(argv[3]);
        if (a.width != b.width || a.height != b.height) {
            std::printf("sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
            return 1;
        }
        long differ = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3)
            differ += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] ||
                      a.rgb[i + 2] != b.rgb[i + 2];
        if (differ == 0) {
            std::printf("same\n");
            return 0;
        }
        std::printf("%ld pixels differ\n", differ);
        return 1;
    } else if (cmd == "find") {
        if (argc != 4 && argc != 8) usage();
        Image img = read_ppm(argv[2]);
        char *end;
        unsigned colour = static_cast<unsigned>(std::strtoul(argv[3], &end, 16));
        if (*end != '\0' || colour > 0xFFFFFF) fail(std::string("not a colour: ") + argv[3]);
        int x = 0, y = 0, w = img.width, h = img.height;
        if (argc == 8) {
            x = number(argv[4]), y = number(argv[5]), w = number(argv[6]), h = number(argv[7]);
            check_rect(img, x, y, w, h);
        }
        long count = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (int r = y; r < y + h; r++)
            for (int c = x; c < x + w; c++) {
                if (img.colour(c, r) != colour) continue;
                if (count++ == 0) {
                    x0 = x1 = c;
                    y0 = y1 = r;
                }
                if (c < x0) x0 = c;
                if (c > x1) x1 = c;
                if (r > y1) y1 = r;
            }
        if (count)
            std::printf("%ld %d %d %d %d\n", count, x0, y0, x1, y1);
        else
            std::printf("0\n");
    } else if (cmd == "sample") {
        args(7);
        Image img = read_ppm(argv[2]);
        int x = number(argv[3]), y = number(argv[4]), cols = number(argv[5]),
            rows = number(argv[6]), dx = number(argv[7]), dy = number(argv[8]);
        if (cols < 1 || rows < 1 || dx < 1 || dy < 1)
            fail("COLS, ROWS, DX and DY must be positive");
        check_rect(img, x, y, (cols - 1) * dx + 1, (rows - 1) * dy + 1);
        for (int r = 0; r < rows; r++) {
            std::string line;
            for (int c = 0; c < cols; c++) line += letter(img.colour(x + c * dx, y + r * dy));
            std::printf("%s\n", line.c_str());
        }
    } else if (cmd == "pixels") {
        args(1);
        Image img = read_ppm(argv[2]);
        char line[4096];
        while (std::fgets(line, sizeof line, stdin)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            int x, y, used = 0;
            if (std::sscanf(text.c_str(), "%d %d%n", &x, &y, &used) != 2)
                fail("pixels: not \"X Y [WORDS]\": " + text);
            check_rect(img, x, y, 1, 1);
            std::printf("%s %06x\n", text.c_str(), img.colour(x, y));
        }
    } else if (cmd == "colours") {
        if (argc != 3 && argc != 7) usage();
        Image img = read_ppm(argv[2]);
        int x = 0, y = 0, w = img.width, h = img.height;
        if (argc == 7) {
            x = number(argv[3]), y = number(argv[4]), w = number(argv[5]), h = number(argv[6]);
            check_rect(img, x, y, w, h);
        }
        std::map<unsigned, long> counts;
        for (int r = y; r < y + h; r++)
            for (int c = x; c < x + w; c++) counts[img.colour(c, r)]++;
        for (auto [colour, n] : counts) std::printf("%06x %ld\n", colour, n);
    } else if (cmd == "from-xwd") {
        if (argc != 4 && argc != 8) usage();
        int x = 0, y = 0, w = -1, h = -1;
        if (argc == 8)
            x = number(argv[4]), y = number(argv[5]), w = number(argv[6]), h = number(argv[7]);
        write_ppm(read_xwd(argv[2], x, y, w, h), argv[3]);
    } else if (cmd == "tile-colours") {
        args(7);
        Image img = read_ppm(argv[2]);
        int x = number(argv[3]), y = number(argv[4]), tw = number(argv[5]), th = number(argv[6]),
            cols = number(argv[7]), rows = number(argv[8]);
        if (tw < 1 || th < 1 || cols < 1 || rows < 1)
            fail("TW, TH, COLS and ROWS must be positive");
        check_rect(img, x, y, tw * cols, th * rows);
        for (int r = 0; r < rows; r++) {
            std::string line;
            for (int c = 0; c < cols; c++) {
                std::map<unsigned, long> counts;
                for (int py = 0; py < th; py++)
                    for (int px = 0; px < tw; px++) {
                        unsigned colour = img.colour(x + c * tw + px, y + r * th + py);
                        if (colour) counts[colour]++;
                    }
                unsigned best = 0;
                long best_count = 0;
                for (auto [colour, n] : counts)
                    if (n > best_count) best = colour, best_count = n;
                line += letter(best);
            }
            std::printf("%s\n", line.c_str());
        }
    } else {
        usage();
    }
    return 0;
}
