// Tesseract instances per thread (a registry that the library's end clears),
// the conversion of line images into Leptonica pictures, and the reading of
// symbols and their alternatives from Tesseract's result iterators.
#include "tesseract_engine.h"

#include "grey_line.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#ifdef DIREVADI_WITH_OPENMP
#include <omp.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace direvadi::tess {

namespace {

constexpr const char* kLanguages[2] = {"jpn", "jpn_vert"};  // horizontal, vertical
constexpr int kStatusOfMissing[2] = {DIREVADI_STATUS_NO_JPN, DIREVADI_STATUS_NO_JPN_VERT};
constexpr int kResolution = 300;      // dots per inch told to Tesseract; images have none
constexpr float kMaxConfidence = 100.0f;
constexpr int kMaxScore = 255;

enum Direction { kHorizontal = 0, kVertical = 1 };

using Api = tesseract::TessBaseAPI;

// One thread's instances, one per language, each made on first use.
struct ThreadEngines {
    std::unique_ptr<Api> api[2];
};

std::unique_ptr<Api> MakeApi(const std::string& folder, int direction) {
    auto api = std::make_unique<Api>();
    if (api->Init(folder.empty() ? nullptr : folder.c_str(), kLanguages[direction], tesseract::OEM_LSTM_ONLY) != 0) {
        return nullptr;
    }
    // Alternatives per symbol come from the recogniser's own decoding.
    api->SetVariable("lstm_choice_mode", "2");
    api->SetVariable("debug_file", "/dev/null");
    return api;
}

// Every instance of every thread, so that the library's end can end them
// all. A thread finds its own through a plain pointer; the generation tells
// it when the pointer belongs to an earlier start and must not be used.
struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<ThreadEngines>> all;
    std::string folder;
    std::atomic<unsigned> generation{1};
};

Registry& TheRegistry() {
    // Never destroyed: threads may still hold pointers into it at exit.
    static Registry* registry = new Registry;
    return *registry;
}

// Tesseract's own parallel loops would give every instance a team of
// spinning threads; with one instance per thread they only compete. The
// setting belongs to the calling thread.
void RunTesseractSerially() {
#ifdef DIREVADI_WITH_OPENMP
    omp_set_max_active_levels(0);
#endif
}

thread_local ThreadEngines* tEngines = nullptr;
thread_local unsigned tGeneration = 0;

ThreadEngines& EnginesOfThisThread() {
    Registry& r = TheRegistry();
    const unsigned generation = r.generation.load();
    if (tEngines == nullptr || tGeneration != generation) {
        RunTesseractSerially();
        auto engines = std::make_unique<ThreadEngines>();
        std::lock_guard<std::mutex> lock(r.mutex);
        tEngines = engines.get();
        tGeneration = generation;
        r.all.push_back(std::move(engines));
    }
    return *tEngines;
}

// The calling thread's instance for a direction, made now if need be.
Api* ApiFor(int direction, int* status) {
    ThreadEngines& engines = EnginesOfThisThread();
    if (engines.api[direction] == nullptr) {
        std::string folder;
        {
            std::lock_guard<std::mutex> lock(TheRegistry().mutex);
            folder = TheRegistry().folder;
        }
        engines.api[direction] = MakeApi(folder, direction);
        if (engines.api[direction] == nullptr) {
            *status = kStatusOfMissing[direction];
            return nullptr;
        }
    }
    *status = 0;
    return engines.api[direction].get();
}

// A Leptonica picture of the image: 32-bit words, leftmost pixel in the
// highest bit, 1 is ink, as in the image itself.
Pix* PictureOf(const LineImage& image) {
    Pix* pix = pixCreate(image.width, image.height, 1);
    if (pix == nullptr) return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = &image.bits[static_cast<size_t>(y) * image.bytesPerRow];
        l_uint32* out = data + static_cast<size_t>(y) * wpl;
        for (int b = 0; b < image.bytesPerRow; ++b) {
            if (in[b] != 0) out[b >> 2] |= static_cast<l_uint32>(in[b]) << (24 - 8 * (b & 3));
        }
    }
    pixSetResolution(pix, kResolution, kResolution);
    return pix;
}

// An 8-bit Leptonica picture of the image blurred by `sigma` pixels: 0 is
// ink, 255 blank.
Pix* GreyPictureOf(const LineImage& image, double sigma) {
    const std::vector<std::uint8_t> grey = BlurredGrey(image, sigma);
    Pix* pix = pixCreate(image.width, image.height, 8);
    if (pix == nullptr) return nullptr;
    l_uint32* data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < image.height; ++y) {
        l_uint32* out = data + static_cast<size_t>(y) * wpl;
        const std::uint8_t* in = &grey[static_cast<size_t>(y) * image.width];
        for (int x = 0; x < image.width; ++x) SET_DATA_BYTE(out, x, in[x]);
    }
    pixSetResolution(pix, kResolution, kResolution);
    return pix;
}

std::uint8_t ScoreOf(float confidence) {
    const float clamped = std::clamp(confidence, 0.0f, kMaxConfidence);
    return static_cast<std::uint8_t>(std::lround(clamped * kMaxScore / kMaxConfidence));
}

// The first code point of a UTF-8 text as one 16-bit code; a code point
// beyond 16 bits cannot be delivered and reads as the placeholder.
std::uint16_t FirstCode(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s == nullptr || s[0] == 0) return 0;
    unsigned cp;
    int length;
    if (s[0] < 0x80) {
        cp = s[0];
        length = 1;
    } else if ((s[0] >> 5) == 6) {
        cp = s[0] & 0x1F;
        length = 2;
    } else if ((s[0] >> 4) == 14) {
        cp = s[0] & 0x0F;
        length = 3;
    } else {
        return DIREVADI_GETA_MARK;
    }
    for (int k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) return DIREVADI_GETA_MARK;
        cp = (cp << 6) | (s[k] & 0x3F);
    }
    return static_cast<std::uint16_t>(cp);
}

void AddCandidate(Symbol* symbol, std::uint16_t code, float confidence) {
    if (code == 0 || symbol->count == kMaxCandidates) return;
    for (int c = 0; c < symbol->count; ++c) {
        if (symbol->codes[c] == code) return;
    }
    symbol->codes[symbol->count] = code;
    symbol->scores[symbol->count] = ScoreOf(confidence);
    ++symbol->count;
}

bool HasInk(const LineImage& image) {
    return std::any_of(image.bits.begin(), image.bits.end(), [](std::uint8_t b) { return b != 0; });
}

// Runs `api` over the image, with `border` more blank pixels on every side,
// as grey blurred by `blur` pixels when `blur` > 0, turned a quarter
// counter-clockwise when `turn`, and appends its symbols in reading order. A
// blank image reads as nothing: Tesseract would read a mark into it.
void Recognise(Api* api, const LineImage& image, tesseract::PageSegMode mode, bool turn,
               std::vector<Symbol>* symbols, int border = 0, double blur = 0) {
    if (!HasInk(image)) return;
    Pix* pix = blur > 0 ? GreyPictureOf(image, blur) : PictureOf(image);
    if (pix == nullptr) return;
    if (border > 0) {
        constexpr l_uint32 kBlankOneBit = 0, kBlankGrey = 255;
        Pix* wider = pixAddBorder(pix, border, blur > 0 ? kBlankGrey : kBlankOneBit);
        pixDestroy(&pix);
        if (wider == nullptr) return;
        pix = wider;
    }
    if (turn) {
        Pix* turned = pixRotate90(pix, -1);
        pixDestroy(&pix);
        if (turned == nullptr) return;
        pix = turned;
    }
    api->SetPageSegMode(mode);
    api->SetImage(pix);
    if (api->Recognize(nullptr) == 0) {
        std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
        if (it != nullptr && !it->Empty(tesseract::RIL_SYMBOL)) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_SYMBOL));
                Symbol symbol;
                AddCandidate(&symbol, FirstCode(text.get()), it->Confidence(tesseract::RIL_SYMBOL));
                if (symbol.count == 0) continue;
                // Boxes along a horizontal line only: in a column read
                // turned, the boxes were seen to lag a glyph behind.
                int l = 0, t = 0, r = 0, b = 0;
                if (!turn && mode != tesseract::PSM_SINGLE_BLOCK_VERT_TEXT && mode != tesseract::PSM_SINGLE_CHAR &&
                    it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b) && r > l) {
                    symbol.alongStart = image.originX - border + l;
                    symbol.alongEnd = image.originX - border + r;
                }
                tesseract::ChoiceIterator choices(*it);
                do {
                    AddCandidate(&symbol, FirstCode(choices.GetUTF8Text()), choices.Confidence());
                } while (choices.Next());
                symbols->push_back(symbol);
            } while (it->Next(tesseract::RIL_SYMBOL));
        }
    }
    api->Clear();
    pixDestroy(&pix);
}

}  // namespace

int Start(const std::string& dataFolder) {
    RunTesseractSerially();
    // Loaded first, so that a missing language leaves the running engine be.
    auto engines = std::make_unique<ThreadEngines>();
    for (int d : {kHorizontal, kVertical}) {
        engines->api[d] = MakeApi(dataFolder, d);
        if (engines->api[d] == nullptr) return kStatusOfMissing[d];
    }
    Stop();
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.folder = dataFolder;
    tEngines = engines.get();
    tGeneration = r.generation.load();
    r.all.push_back(std::move(engines));
    return 0;
}

void Stop() {
    Registry& r = TheRegistry();
    std::vector<std::unique_ptr<ThreadEngines>> ending;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        ending.swap(r.all);
        ++r.generation;
    }
    ending.clear();  // Tesseract ends each instance in its destructor
}

// The vertical recogniser reads a column as its block mode does, as a line
// of characters turned a quarter to the left. A column handed over turned so
// is read as one line in the order of its characters; in block mode
// Tesseract may find several lines in one column (at an uneven stretch, or a
// wide blank after a full stop) and read the later one first. A vertical
// line wider than a column is left to block mode, which finds its columns.
//
// Single-line mode first looks for the line in the image: at times it finds
// none in a clean line (reading nothing), and where a lifted mark left a
// wide blank it reads the characters around it wrongly more often than raw
// mode, which takes the image as the line as it is. Raw mode in turn
// misreads lines that single-line mode reads right, so both are offered,
// and single-line mode once more on twice the blank around the line, which
// gets other lines right again. The first reading sees the line as grey,
// blurred a little (LineBlur): Tesseract rescales every line to its own
// height, and on generated pages a line smoothed before that read with a
// fifth fewer errors than its hard 1-bit edges, though brackets and marks
// fared worse; the other ways keep the 1-bit image, the last as the line is.
int ThreadRecogniser::Ways(LineShape shape) const { return shape == LineShape::Columns ? 1 : 4; }

int ThreadRecogniser::ReadLine(const LineImage& image, LineShape shape, int way, std::vector<Symbol>* symbols) {
    const int direction = shape == LineShape::Row ? kHorizontal : kVertical;
    int status = 0;
    Api* api = ApiFor(direction, &status);
    if (api == nullptr) return status;
    if (shape == LineShape::Columns) {
        Recognise(api, image, tesseract::PSM_SINGLE_BLOCK_VERT_TEXT, false, symbols);
        return 0;
    }
    const bool turn = shape == LineShape::Column;
    // Tesseract 5.3's single-line row maker keeps memory it allocates for
    // some large grey images (a whole region read as one line or as one
    // character, its "character" hundreds of pixels thick); a host that
    // reads many would grow with every call. Lines thicker than any print
    // line at 300 dpi are read 1-bit in this way too.
    constexpr int kMaxGreyCharSize = 128;  // pixels
    const double blur = image.charSize <= kMaxGreyCharSize ? LineBlur(image.charSize) : 0;
    switch (way) {
    case 0: Recognise(api, image, tesseract::PSM_SINGLE_LINE, turn, symbols, 0, blur); break;
    case 1: Recognise(api, image, tesseract::PSM_RAW_LINE, turn, symbols); break;
    case 2: Recognise(api, image, tesseract::PSM_SINGLE_LINE, turn, symbols, image.margin); break;
    default: Recognise(api, image, tesseract::PSM_SINGLE_LINE, turn, symbols); break;
    }
    return 0;
}

int ReadSegment(const RegionContext& ctx, int index, SegmentMode mode, SegmentReading* reading) {
    const int direction = ctx.direction == 1 ? kVertical : kHorizontal;
    int status = 0;
    Api* api = ApiFor(direction, &status);
    if (api == nullptr) return status;
    *reading = SegmentReading{};
    if (ctx.rows == nullptr) return 0;
    const tesseract::PageSegMode modes[] = {tesseract::PSM_SINGLE_CHAR, tesseract::PSM_RAW_LINE,
                                            tesseract::PSM_SINGLE_BLOCK};
    std::vector<Symbol> symbols;
    // The vertical recogniser knows characters turned as in a column.
    Recognise(api, CutSegmentImage(ctx, index, index, LineMargin(ctx.charSize), 0), modes[static_cast<int>(mode)],
              direction == kVertical, &symbols);
    reading->symbols = static_cast<int>(symbols.size());
    if (!symbols.empty()) reading->confidence = symbols[0].scores[0] * kMaxConfidence / kMaxScore;
    return 0;
}

}  // namespace direvadi::tess
