// pemra-tool swf: inspect a movie's header and tags, render one of its frames to PNG, print a
// frame's text, or write frames as a PDF.
#include "tools/toolcommand.h"

#include "swf/movie.h"
#include "swf/pagetext.h"
#include "swf/pdfexport.h"
#include "swf/recognition/textreader.h"
#include "swf/render.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

// The movie, and its key for the recognition cache (see textreader.h); says why not when it
// cannot be read.
std::optional<std::pair<swf::Movie, QString>> loadMovieAndKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "swf: cannot read %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return std::nullopt;
    }
    // The whole file is read once, and both the parse and the cache key are taken from the same
    // bytes.
    const QByteArray bytes = file.readAll();
    try {
        // A ParseError is reported with the path and becomes nullopt, so callers only test for an
        // empty result.
        return std::pair {swf::Movie::parse(bytes), swf::recognition::movieKey(bytes)};
    } catch (const swf::ParseError &e) {
        std::fprintf(stderr, "swf: %s: %s\n", qPrintable(path), e.what());
        return std::nullopt;
    }
}

// Drops the cache key, for the commands that never consult recognition.
std::optional<swf::Movie> loadMovie(const QString &path)
{
    auto loaded = loadMovieAndKey(path);
    return loaded ? std::optional<swf::Movie>(std::move(loaded->first)) : std::nullopt;
}

// Whether the movie has the frame (counted from 1); says why not otherwise.
bool hasFrame(const swf::Movie &movie, int frame)
{
    // Only the upper bound is checked: every caller has already refused a frame below 1 while
    // reading its arguments.
    if (frame <= movie.frameCount())
        return true;
    std::fprintf(stderr, "swf: frame %d beyond the %d frames of the movie\n", frame, movie.frameCount());
    return false;
}

// A bitmap fill is named by whether it repeats or is clipped; a kind outside the switch prints as
// "?".
const char *fillKindName(const swf::FillStyle &f)
{
    switch (f.kind) {
    case swf::FillKind::Solid:
        return "solid";
    case swf::FillKind::Linear:
        return "linear gradient";
    case swf::FillKind::Radial:
        return "radial gradient";
    case swf::FillKind::Focal:
        return "focal gradient";
    case swf::FillKind::Bitmap:
        return f.repeat ? "repeating bitmap" : "clipped bitmap";
    }
    return "?";
}

void printShape(uint16_t id, const swf::Shape &shape)
{
    const swf::ShapeStats &s = shape.stats;
    std::printf("  shape %u: %zu layers, %zu fill edges, %zu walked backwards, %zu open contours\n", id,
        shape.layers.size(), s.edges, s.reversedEdges, s.openContours);
    for (const swf::ShapeLayer &layer : shape.layers) {
        for (const auto &[fill, path] : layer.fills) {
            std::printf("    fill %s", fillKindName(fill));
            // Bitmap fills add the bitmap id and "smoothed"; solid fills add the colour as
            // #rrggbbaa, so r=255, g=0, b=0, a=128 prints "#ff000080".
            if (fill.kind == swf::FillKind::Bitmap)
                std::printf(" %u%s", fill.bitmapId, fill.smooth ? " smoothed" : "");
            else if (fill.kind == swf::FillKind::Solid)
                std::printf(" #%02x%02x%02x%02x", fill.color.r, fill.color.g, fill.color.b, fill.color.a);
            std::printf(", %d path elements\n", int(path.elementCount()));
        }
        if (!layer.lines.empty())
            std::printf("    %zu line styles\n", layer.lines.size());
    }
}

const char *characterKind(const swf::Character &c)
{
    // The entry is chosen by the variant's index(), so the order of these names must follow the
    // order of the alternatives of swf::Character.
    static const char *names[] = {"shape", "morph shape", "text", "edit text", "sprite"};
    return names[c.index()];
}

void printDisplayList(const swf::Movie &movie, int frame)
{
    // The frame arrives counted from 0 and is printed counted from 1.
    std::printf("display list of frame %d:\n", frame + 1);
    for (const auto &[depth, item] : swf::displayListAt(movie.timeline(), frame)) {
        // A placed id with no definition prints as "missing character" rather than stopping the
        // listing.
        const swf::Character *c = movie.character(item.characterId);
        std::printf("  depth %u: %s %u", depth, c ? characterKind(*c) : "missing character", item.characterId);
        // A nonzero clipDepth marks a mask and is shown as the highest depth it clips.
        if (item.clipDepth)
            std::printf(", clips depths up to %u", item.clipDepth);
        std::printf("\n");
    }
}

void printDetail(const swf::Movie &movie, int frame)
{
    std::puts("bitmaps:");
    for (const auto &[id, source] : movie.pictures())
        std::printf("  bitmap %u: %s %dx%d, %lld bytes stored\n", id, swf::tagName(source.tagCode), source.size.width(),
            source.size.height(), static_cast<long long>(source.data.size()));
    std::puts("characters:");
    for (const auto &[id, c] : movie.characters()) {
        // Only shape definitions that movie.shape() resolves get the detailed printout; every
        // other character, and a shape it returns null for, prints just its kind and id.
        const auto *definition = std::get_if<swf::ShapeDefinition>(c.get());
        if (auto shape = definition ? movie.shape(*definition) : nullptr)
            printShape(id, *shape);
        else
            std::printf("  %s %u\n", characterKind(*c), id);
    }
    printDisplayList(movie, frame);
}

int info(const QStringList &args)
{
    static const char *usage = "usage: pemra-tool swf info FILE [--detail [--frame N]]\n";
    QStringList positional;
    bool detail = false;
    int frame = 1;
    // Flags may come anywhere. A "--frame" with nothing after it is kept as a positional argument,
    // so "info a.swf --frame" leaves two positionals and ends with the usage text.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--detail")
            detail = true;
        else if (args[i] == "--frame" && i + 1 < args.size())
            frame = args[++i].toInt();
        else
            positional << args[i];
    }
    if (positional.size() != 1 || frame < 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    auto movie = loadMovie(positional[0]);
    if (!movie)
        return 1;
    const swf::Header &h = movie->header();
    // The header's signature letter gives the compression; any letter other than C or Z is shown
    // as uncompressed.
    const char *form = h.compression == 'C' ? "zlib (CWS)" : h.compression == 'Z' ? "LZMA (ZWS)" : "none (FWS)";
    std::printf("version %d, compression %s, file length %u\n", h.version, form, h.fileLength);
    // Stage bounds are in twips, 20 to a pixel: a width of 11000 twips prints as 550 px. The
    // header's frame count and the count of frames shown can differ, so both are printed.
    std::printf("stage %gx%g px (%d,%d)-(%d,%d) twips, %.2f frames/s, %d frames in header, %d shown\n",
        h.stage.width() / 20.0, h.stage.height() / 20.0, h.stage.xMin, h.stage.yMin, h.stage.xMax, h.stage.yMax,
        h.frameRate, h.frameCount, movie->frameCount());
    swf::Rgba bg = movie->background();
    std::printf("background #%02x%02x%02x, %zu characters\n", bg.r, bg.g, bg.b, movie->characterCount());
    std::puts("tags:");
    for (const swf::TagCount &t : movie->tagCounts())
        std::printf("  %4d %-28s %d\n", t.code, swf::tagName(t.code), t.count);
    if (detail)
        printDetail(*movie, std::min(frame, movie->frameCount()) - 1);
    for (const std::string &w : movie->warnings())
        std::printf("warning: %s\n", w.c_str());
    for (const std::string &e : movie->drawErrors())
        std::printf("warning: %s\n", e.c_str());
    return 0;
}

int render(const QStringList &args)
{
    static const char *usage = "usage: pemra-tool swf render FILE OUT.png [--frame N] [--size WxH]\n";
    QStringList positional;
    int frame = 1;
    QSize size;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--frame" && i + 1 < args.size()) {
            frame = args[++i].toInt();
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            // The size must be digits, "x", digits; anything else ends at once with the usage
            // text.
            auto m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(args[++i]);
            if (!m.hasMatch()) {
                std::fputs(usage, stderr);
                return 2;
            }
            size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2 || frame < 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    auto movie = loadMovie(positional[0]);
    if (!movie || !hasFrame(*movie, frame))
        return 1;
    const swf::Rect &stage = movie->header().stage;
    // Without --size the stage's pixel size is used, at least 1 on each side: a stage of 8000x6000
    // twips renders at 400x300.
    if (!size.isValid())
        size = QSize(std::max(1, stage.width() / 20), std::max(1, stage.height() / 20));
    // A size over the renderer's limit is reduced to the capped size, and the change is reported
    // rather than refused.
    if (QSize capped = swf::cappedImageSize(size); capped != size) {
        std::fprintf(stderr, "swf: %dx%d is too large, drawn at %dx%d\n", size.width(), size.height(), capped.width(),
            capped.height());
        size = capped;
    }
    int skipped = 0;
    // The frame is passed zero-based, the movie's background fills the image, and skipped counts
    // the fills left out for cost.
    QImage image = swf::renderFrame(*movie, frame - 1, size, swf::toQColor(movie->background()), &skipped);
    if (skipped > 0)
        std::fprintf(stderr, "swf: %d fills skipped: the frame is too costly to fill\n", skipped);
    // Draw errors gathered by the movie are printed after rendering.
    for (const std::string &e : movie->drawErrors())
        std::fprintf(stderr, "swf: %s\n", e.c_str());
    // A null image is treated like a failed save: nothing is written and the exit code is 1.
    if (image.isNull() || !image.save(positional[1], "PNG")) {
        std::fprintf(stderr, "swf: cannot write %s\n", qPrintable(positional[1]));
        return 1;
    }
    return 0;
}

int text(const QStringList &args)
{
    static const char *usage = "usage: pemra-tool swf text FILE [--frame N] [--codes-only] [--cache FOLDER]\n";
    QStringList positional;
    int frame = 1;
    bool codesOnly = false;
    QString cacheFolder;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--frame" && i + 1 < args.size())
            frame = args[++i].toInt();
        else if (args[i] == "--codes-only")
            codesOnly = true;
        else if (args[i] == "--cache" && i + 1 < args.size())
            cacheFolder = args[++i];
        else
            positional << args[i];
    }
    if (positional.size() != 1 || frame < 1) {
        std::fputs(usage, stderr);
        return 2;
    }
    auto loaded = loadMovieAndKey(positional[0]);
    if (!loaded || !hasFrame(loaded->first, frame))
        return 1;
    if (codesOnly) {
        // With --codes-only the text comes from the glyphs' character codes alone, and no reader
        // or cache is set up.
        swf::FrameLayout layout = swf::frameLayout(loaded->first, frame - 1);
        std::printf("%s\n", swf::joinedText(swf::intoLines(std::move(layout.chars))).toUtf8().constData());
        // The cut flag reports that the page's text was truncated at MaxPageChars.
        if (layout.cut)
            std::fprintf(stderr, "swf: the page's text was cut at %zu characters\n", swf::MaxPageChars);
        return 0;
    }
    // The reader takes the movie, its cache key and the cache folder, which stays empty when
    // --cache was not given.
    swf::recognition::TextReader reader(
        std::make_shared<const swf::Movie>(std::move(loaded->first)), loaded->second, cacheFolder);
    const swf::recognition::PageText page = reader.read(frame - 1);
    std::printf("%s\n", swf::joinedText(page.lines).toUtf8().constData());
    if (page.cut)
        std::fprintf(stderr, "swf: the page's text was cut at %zu characters\n", swf::MaxPageChars);
    // The reader's note goes to stderr, so stdout holds only the page's text.
    if (!page.note.isEmpty())
        std::fprintf(stderr, "swf: %s\n", qPrintable(page.note));
    return 0;
}

// A part of the PDF with the movie's whole text, recognized where the cache folder lacks it.
std::optional<swf::PdfPart> pdfPart(const QString &path, const QString &cacheFolder)
{
    auto loaded = loadMovieAndKey(path);
    if (!loaded)
        return std::nullopt;
    // The movie is shared by the PDF part and the reader, which both need it while the PDF is
    // written.
    auto movie = std::make_shared<const swf::Movie>(std::move(loaded->first));
    auto reader = std::make_shared<swf::recognition::TextReader>(movie, loaded->second, cacheFolder);
    swf::PdfPart part;
    part.movie = movie;
    // The callback holds the reader through a shared pointer, so the reader lives as long as any
    // copy of the part. Frames arrive zero-based; notes name the page counted from 1.
    part.text = [reader](int frame) {
        const swf::recognition::PageText page = reader->read(frame);
        if (!page.note.isEmpty())
            std::fprintf(stderr, "swf: page %d: %s\n", frame + 1, qPrintable(page.note));
        return page.lines;
    };
    return part;
}

int pdf(const QStringList &args)
{
    static const char *usage =
        "usage: pemra-tool swf pdf FILE OUT.pdf [--pages A-B] [--answer ANSWER.swf] [--cache FOLDER]\n";
    QStringList positional;
    QString answer, cacheFolder;
    // last == -1 means "to the last frame".
    int first = 1, last = -1;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == "--pages" && i + 1 < args.size()) {
            // "--pages 5" gives first = last = 5; "--pages 3-7" gives 3 and 7; anything else ends
            // with the usage text.
            auto m = QRegularExpression(QStringLiteral("^(\\d+)(?:-(\\d+))?$")).match(args[++i]);
            if (!m.hasMatch()) {
                std::fputs(usage, stderr);
                return 2;
            }
            first = m.captured(1).toInt();
            last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        } else if (args[i] == "--answer" && i + 1 < args.size()) {
            answer = args[++i];
        } else if (args[i] == "--cache" && i + 1 < args.size()) {
            cacheFolder = args[++i];
        } else {
            positional << args[i];
        }
    }
    // A reversed range such as 7-3 is refused, while an open end (-1) is allowed.
    if (positional.size() != 2 || first < 1 || (last != -1 && last < first)) {
        std::fputs(usage, stderr);
        return 2;
    }
    swf::PdfJob job;
    job.title = QFileInfo(positional[0]).completeBaseName();
    auto paper = pdfPart(positional[0], cacheFolder);
    // Only the first page is checked against the frame count here.
    if (!paper || !hasFrame(*paper->movie, first))
        return 1;
    // Pages are made zero-based, and -1 is kept to mean "to the end".
    paper->first = first - 1;
    paper->last = last < 0 ? -1 : last - 1;
    job.parts.push_back(*paper);
    // The answer sheet's part keeps its default range: --pages applies to the paper only.
    if (!answer.isEmpty()) {
        auto sheet = pdfPart(answer, cacheFolder);
        if (!sheet)
            return 1;
        job.parts.push_back(*sheet);
    }
    const swf::PdfOutcome outcome = swf::writePdf(positional[1], job);
    if (!outcome.written) {
        std::fprintf(stderr, "swf: %s\n", qPrintable(outcome.error));
        return 1;
    }
    std::printf("%d pages written to %s\n", outcome.pages, qPrintable(positional[1]));
    return 0;
}

int run(const QStringList &args)
{
    // Each action receives the arguments after its own name.
    if (!args.isEmpty() && args[0] == "info")
        return info(args.mid(1));
    if (!args.isEmpty() && args[0] == "render")
        return render(args.mid(1));
    if (!args.isEmpty() && args[0] == "text")
        return text(args.mid(1));
    if (!args.isEmpty() && args[0] == "pdf")
        return pdf(args.mid(1));
    std::fputs("usage: pemra-tool swf info FILE [--detail [--frame N]] | swf render FILE OUT.png [--frame N] [--size "
               "WxH] | swf text FILE [--frame N] [--codes-only] [--cache FOLDER] | swf pdf FILE OUT.pdf [--pages A-B] "
               "[--answer ANSWER.swf] [--cache FOLDER]\n",
        stderr);
    return 2;
}

// The trailing true sets drawsText, since rendering and PDF output draw text.
tool::Registration registration {{"swf",
    "  swf info FILE [--detail [--frame N]]  header, stage, frames and tag summary;\n"
    "                                   with --detail bitmaps, shapes and a frame's display list\n"
    "  swf render FILE OUT.png [--frame N] [--size WxH]  one frame to PNG\n"
    "  swf text FILE [--frame N] [--codes-only] [--cache FOLDER]  the text of a frame, line by\n"
    "                                   line, as UTF-8: glyphs without a real code named by their\n"
    "                                   shapes and words read in pictures; --codes-only: what the\n"
    "                                   codes alone give; --cache: keep what was recognized there\n"
    "  swf pdf FILE OUT.pdf [--pages A-B] [--answer ANSWER.swf] [--cache FOLDER]  the frames (all, or\n"
    "                                   A to B) as PDF pages of the stage's size, in vectors, with\n"
    "                                   the pages' whole text to find and copy; --answer: the answer\n"
    "                                   sheet's pages after them; --cache: as for swf text",
    run, true}};

} // namespace
