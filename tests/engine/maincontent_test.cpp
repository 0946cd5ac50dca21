// The page's own text: each kind of page furniture left out around and inside an article, the
// fallback to the whole page, hostile markup, and the figures counted on the main content.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/maincontent.h"
#include "engine/pageanalysis.h"
#include "tests/engine/enginetesting.h"

namespace {

// An article of four paragraphs, as hotel and news pages write them.
const std::string kArticle =
    "<h2>Une semaine au bord de la mer</h2>"
    "<p>Nous avons passé une semaine merveilleuse dans cet hôtel familial, face à la plage, avec une "
    "chambre lumineuse, un petit déjeuner copieux et un accueil chaleureux de toute l'équipe.</p>\n"
    "<p>Le village, à deux pas, compte des boulangeries, un marché le jeudi et plusieurs restaurants "
    "de poissons, où les prix restent raisonnables, même au mois d'août.</p>\n"
    "<p>La piscine chauffée, ouverte de mai à septembre, plaît aux enfants, tandis que les parents "
    "profitent du jardin, des transats et de la vue sur la baie.</p>\n"
    "<p>Pour venir, la gare la plus proche est à dix minutes en taxi, et le parking de l'hôtel, "
    "gratuit, se réserve à l'avance par téléphone ou par courriel.</p>\n";

// Words that stand only in the article, one per paragraph, and one of its heading.
const std::vector<std::string> kArticleWords = {"merveilleuse", "boulangeries", "transats", "courriel",
                                                "semaine"};

// One page layout per case: furniture set before or after the article block, or inside it after
// its paragraphs, plus a word found only in that furniture, so the test can prove the word is
// missing from the main text. Empty strings put nothing in that place.
struct FurnitureCase {
    const char* what;
    std::string before;  // around the article, before and after it
    std::string after;
    std::string inside;  // inside the article's block, after its paragraphs
    std::string word;    // a word of the furniture only
};

// The article sits in a div of class "article". c.inside goes after kArticle but before that div
// closes, so it shares the article's block, while c.before and c.after lie outside it in the body.
std::string PageOf(const FurnitureCase& c) {
    return "<html><head><title>Hôtel de la Plage</title></head><body>" + c.before +
           "<div class=\"article\">" + kArticle + c.inside + "</div>" + c.after + "</body></html>";
}

// EngineFixture supplies the `engine` and `dataM` members that the later tests use for figures and
// for a fresh engine.
class MainContentTest : public ::testing::Test, public EngineFixture {
protected:
    // The UTF-8 test text goes through W before the loader reads it, the same way the page text is
    // turned into Windows-1252 elsewhere. The fetched count is not used.
    static PageLineList Lines(const std::string& utf8Page) {
        PageLineList lines;
        int32_t fetched = 0;
        LoadMemoFromMemoryStream(lines, W(utf8Page), fetched);
        return lines;
    }

    // The main text of the page, blocks joined by new lines, as UTF-8.
    static std::string MainText(const PageLineList& lines, const MainContent& content) {
        // Each block is turned from Windows-1252 back into UTF-8 so that the UTF-8 words of
        // kArticleWords can be found with find. Every block, the last one included, ends with a
        // new line. Given a default MainContent, this returns the whole page's text, and the tests
        // compare against it that way.
        std::string text;
        for (const std::string& block : MainContentText(lines, content))
            text += Windows1252ToUtf8(block) + "\n";
        return text;
    }

    // The ranges are in order, apart, not empty and within the page.
    static void CheckRanges(const PageLineList& lines, const MainContent& content) {
        // `last` holds the End of the previous range. Comparing it strictly with the next Begin
        // rejects both overlap and touching: [10,20) followed by [20,30) fails.
        size_t last = 0;
        for (size_t i = 0; i < content.Ranges.size(); ++i) {
            const ContentRange& range = content.Ranges[i];
            EXPECT_LT(range.Begin, range.End);
            // End may equal TextSize, so ranges are half-open offsets into the page text.
            EXPECT_LE(range.End, lines.TextSize());
            if (i > 0) {
                EXPECT_LT(last, range.Begin);
            }
            last = range.End;
        }
        EXPECT_LE(content.KeptChars, content.PageChars);
        // Found and a non-empty range list must agree, so a page without main content carries no
        // ranges at all.
        EXPECT_EQ(content.Found, !content.Ranges.empty());
    }
};

}  // namespace

TEST_F(MainContentTest, EachKindOfFurnitureIsLeftOut) {
    // Eight links whose texts all share "numéro", the word that case expects to be dropped from
    // inside the article.
    std::string links;
    for (int i = 1; i <= 8; ++i)
        links += "<li><a href=\"/a" + std::to_string(i) + "\">Lire aussi numéro " + std::to_string(i) +
                 "</a></li>";
    const FurnitureCase cases[] = {
        {"navigation",
         "<nav><ul><li><a href=/>Accueil</a></li><li><a href=/chambres>Chambres</a></li><li><a "
         "href=/tarifs>Tarifs</a></li></ul></nav>",
         "", "", "Tarifs"},
        {"menu named by its class",
         "<div class=\"main-menu\"><a href=/>Accueil</a> <a href=/spa>Espace bien-être</a></div>", "", "",
         "bien-être"},
        {"page header",
         "<header><div class=logo>Hôtel de la Plage</div><p>Réservez au meilleur prix garanti, sans frais, "
         "dès maintenant.</p></header>",
         "", "", "garanti"},
        {"page footer", "",
         "<footer><p>Mentions légales, conditions générales de vente, plan du site, copyright 2024, tous "
         "droits réservés.</p></footer>",
         "", "légales"},
        {"aside with prose", "",
         "<aside><h3>Nos autres adresses</h3><p>Découvrez aussi notre hôtel de montagne, ses chalets, son "
         "spa, sa cuisine du terroir et ses randonnées guidées.</p></aside>",
         "", "chalets"},
        {"comments", "",
         "<div id=\"comments\" class=\"comments-area\"><h3>3 commentaires</h3><p>Superbe séjour, merci pour "
         "tout, nous reviendrons l'an prochain avec les enfants, sans hésiter.</p></div>",
         "", "hésiter"},
        {"share buttons inside the article", "", "",
         "<div class=\"share-buttons\"><a href=\"https://facebook.com/share\">Partager sur Facebook</a> <a "
         "href=\"https://x.com/share\">Twitter</a></div>",
         "Facebook"},
        {"cookie banner",
         "<div class=\"cookie-banner\"><p>Nous utilisons des cookies, pour mesurer l'audience, personnaliser "
         "les annonces et vous offrir le meilleur service.</p><button>Accepter</button></div>",
         "", "", "audience"},
        {"newsletter form", "",
         "<form action=/newsletter><label>Votre adresse électronique, pour recevoir nos offres</label><input "
         "type=text name=mail><button>S'inscrire</button></form>",
         "", "électronique"},
        {"list of links inside the article", "", "", "<div><ul>" + links + "</ul></div>", "numéro"},
        {"related articles", "",
         "<div class=\"related-posts\"><h3>À lire aussi</h3><p><a href=/x>Les dix plus belles plages du "
         "Finistère, de Crozon à Carnac</a></p></div>",
         "", "Finistère"},
    };
    // Each case loads and analyses its own page, so no case sees another's furniture.
    for (const FurnitureCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PageLineList lines = Lines(PageOf(c));
        const MainContent content = FindMainContent(lines);
        CheckRanges(lines, content);
        EXPECT_TRUE(content.Found);
        const std::string text = MainText(lines, content);
        // All five article words must survive, the heading's one included, whatever furniture
        // surrounds them.
        for (const std::string& word : kArticleWords)
            EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
        EXPECT_EQ(text.find(c.word), std::string::npos) << text;
        // The whole page still holds the furniture.
        EXPECT_NE(MainText(lines, MainContent{}).find(c.word), std::string::npos);
        // Strictly less: every case must really drop some characters from the count.
        EXPECT_LT(content.KeptChars, content.PageChars);
    }
}

TEST_F(MainContentTest, PagesWithoutClearMainContentFallBackToTheWholePage) {
    // A heading and thirty links, with no paragraph of prose, so no block stands out as the page's
    // own text.
    std::string home = "<html><body><h1>Hôtel de la Plage</h1><ul>";
    for (int i = 1; i <= 30; ++i)
        home +=
            "<li><a href=\"/p" + std::to_string(i) + "\">Chambre vue mer " + std::to_string(i) + "</a></li>";
    home += "</ul></body></html>";
    // These cases run from a link list and a login form down to a single short paragraph, an empty
    // body and an empty input. Each one must fall back.
    const std::string cases[] = {
        home,
        "<html><body><form action=/login><label>Identifiant</label><input name=u><label>Mot de passe</label>"
        "<input type=password name=p><button>Se connecter</button></form></body></html>",
        "<html><body><p>Bienvenue.</p></body></html>",
        "",
        "<html><body></body></html>",
    };
    for (const std::string& page : cases) {
        // substr stays valid on the empty page and gives an empty trace label.
        SCOPED_TRACE(page.substr(0, 60));
        const PageLineList lines = Lines(page);
        const MainContent content = FindMainContent(lines);
        EXPECT_FALSE(content.Found);
        EXPECT_TRUE(content.Ranges.empty());
        // Everything counts, and the text is the whole page's.
        EXPECT_TRUE(content.Contains(0));
        EXPECT_EQ(MainText(lines, content), MainText(lines, MainContent{}));
    }
}

TEST_F(MainContentTest, AnArticleNamedSoWinsOverLongerFurniture) {
    // Six long reader comments that together outweigh the article, in a class naming them as
    // comments.
    std::string comments = "<div class=\"comment-list\">";
    for (int i = 0; i < 6; ++i)
        comments +=
            "<p>Un avis de lecteur, long, argumenté, avec des virgules, des exemples, et des souvenirs de "
            "vacances, numéro " +
            std::to_string(i) + ".</p>";
    comments += "</div>";
    // The article is named by its element alone, with the longer comment list right after it.
    const std::string page = "<html><body><article>" + kArticle + "</article>" + comments + "</body></html>";
    const PageLineList lines = Lines(page);
    const MainContent content = FindMainContent(lines);
    const std::string text = MainText(lines, content);
    EXPECT_NE(text.find("transats"), std::string::npos);
    EXPECT_EQ(text.find("lecteur"), std::string::npos);
}

// Every case only has to keep the ranges well formed and no more numerous than the whole page's
// blocks. Found is not asserted, because some of these pages may fall back.
TEST_F(MainContentTest, BrokenAndHostileMarkupStaysBounded) {
    std::string deep;
    // Twenty thousand divs opened and never closed around the article.
    for (int i = 0; i < 20000; ++i) deep += "<div>";
    deep += kArticle;
    std::string unclosed = "<html><body><div class=article>";
    // Five thousand p, b and i triples, none of them closed, inside an article block that is never
    // closed either.
    for (int i = 0; i < 5000; ++i) unclosed += "<p><b><i>mot ";
    std::string closings;
    // Sixty thousand closing tags that match nothing, placed on both sides of the article.
    for (int i = 0; i < 20000; ++i) closings += "</div></span></p>";
    const std::string cases[] = {
        deep,
        unclosed,
        closings + kArticle + closings,
        "<html><body><div class=article>" + kArticle + "<!-- un commentaire <p>jamais fermé",
        "<div class=article>" + kArticle + "<script>var a = '<p>pas du texte</p>';",
        "<<<<>>>><p <p>< p>" + kArticle + "</</p/><div class=\"x>",
        std::string(3000, '<') + kArticle,
    };
    for (const std::string& page : cases) {
        SCOPED_TRACE(page.substr(0, 40));
        const PageLineList lines = Lines(page);
        const MainContent content = FindMainContent(lines);
        CheckRanges(lines, content);
        const std::vector<std::string> blocks = MainContentText(lines, content);
        const std::vector<std::string> all = MainContentText(lines, MainContent{});
        // The main content is a subset of the page's blocks, so it can never yield more of them.
        EXPECT_LE(blocks.size(), all.size());
    }
    // Text inside a comment or a script is no text of the page.
    const PageLineList lines =
        Lines("<div class=article>" + kArticle + "<!-- caché --><script>secret()</script></div><p>");
    const std::string all = MainText(lines, MainContent{});
    EXPECT_EQ(all.find("caché"), std::string::npos);
    EXPECT_EQ(all.find("secret"), std::string::npos);
}

TEST_F(MainContentTest, CursorAnswersAsContains) {
    // Plain furniture on both sides, so that Found holds and the ranges leave gaps for the cursor
    // to cross.
    const FurnitureCase c = {"", "<nav><a href=/>Accueil</a></nav>",
                             "<footer>Pied de page, copyright</footer>", "", ""};
    const PageLineList lines = Lines(PageOf(c));
    const MainContent content = FindMainContent(lines);
    ASSERT_TRUE(content.Found);
    MainContentCursor cursor(content);
    // Walking forward over every offset, the cursor must agree with Contains everywhere, at range
    // edges and in gaps alike.
    for (size_t offset = 0; offset < lines.TextSize(); ++offset)
        ASSERT_EQ(cursor.Contains(offset), content.Contains(offset));
    // Back and forth.
    MainContentCursor jumping(content);
    // The offsets go out of order, back to 10 and to 0 after later ones, so the cursor must also
    // answer right when moved backwards.
    for (const size_t offset : {size_t{400}, size_t{10}, lines.TextSize() - 1, size_t{0}, size_t{600}})
        EXPECT_EQ(jumping.Contains(offset), content.Contains(offset));
}

TEST_F(MainContentTest, FiguresCountOnlyTheMainContentButTheTitle) {
    const FurnitureCase c = {
        "",
        "<nav><a href=/ title=\"Retour accueil\">Accueil plage</a> <img src=logo.png alt=\"Logo "
        "plage\"></nav>"
        "<h1>Autres plages</h1>",
        "<footer><p>Plage privée, copyright, mentions légales et plan du site de la plage.</p></footer><br>",
        "<p>Voir le <a href=/plan title=\"Plan d'accès\">plan de la plage</a> pour venir à pied, en bus ou "
        "en "
        "voiture depuis la gare. <img src=a.jpg alt=\"Vue plage\"></p><br>",
        ""};
    const PageLineList lines = Lines(PageOf(c));
    // Counters are reset before each analysis so that figures from an earlier pass do not add into
    // the next one.
    engine.ResetPageCounters();
    engine.AnalysePage(lines);
    const PageFigures whole = engine.SummarisePage("plage", 200);

    const MainContent content = FindMainContent(lines);
    ASSERT_TRUE(content.Found);
    engine.ResetPageCounters();
    // Passing the content restricts counting to its ranges, apart from the title, as the row
    // checks below show.
    engine.AnalysePage(lines, &content);
    const PageFigures main = engine.SummarisePage("plage", 200);

    // Rows: 1 TITLE, 2 H1, 7 BODY, 8 A, 9 A.title, 11 IMG.alt.
    EXPECT_EQ(main.Rows[1].Blocks, 1);
    // The title stands outside the body yet keeps its occurrences in the main-content figures.
    EXPECT_EQ(main.Rows[1].Occurrences, whole.Rows[1].Occurrences);
    // The page's single h1 sits in the furniture before the article, so the main content has none.
    EXPECT_EQ(whole.Rows[2].Blocks, 1);
    EXPECT_EQ(main.Rows[2].Blocks, 0);
    EXPECT_LT(main.Rows[7].Words, whole.Rows[7].Words);
    EXPECT_GT(main.Rows[7].Words, 0);
    // Two links on the page: the one in the navigation and the one inside the article. Only the
    // latter stays. The same goes for the two title attributes and the two images with alt text
    // below.
    EXPECT_EQ(whole.Rows[8].Blocks, 2);
    EXPECT_EQ(main.Rows[8].Blocks, 1);
    EXPECT_EQ(whole.Rows[9].Blocks, 2);
    EXPECT_EQ(main.Rows[9].Blocks, 1);
    EXPECT_EQ(whole.Rows[11].Blocks, 2);
    EXPECT_EQ(main.Rows[11].Blocks, 1);
    EXPECT_LT(main.Summary.SignificantWords, whole.Summary.SignificantWords);
    // Without a main content, the figures are the whole page's.
    const MainContent none;
    engine.ResetPageCounters();
    engine.AnalysePage(lines, &none);
    const PageFigures same = engine.SummarisePage("plage", 200);
    // Rows run from 1 to DisplayRowCount, so row 0 is never compared.
    for (int row = 1; row <= DisplayRowCount; ++row) {
        EXPECT_EQ(same.Rows[row].Blocks, whole.Rows[row].Blocks);
        EXPECT_EQ(same.Rows[row].Words, whole.Rows[row].Words);
    }
}

TEST_F(MainContentTest, TheHeadingAboveTheTextCountsForH1ButIsNoPartOfTheText) {
    const std::string page =
        "<html><head><title>Plage</title></head><body><nav><h1><a href=/>Le site</a></h1></nav>"
        "<article><header><h1>Séjour à la plage</h1><p class=byline>Par Marie</p></header>"
        "<div class=\"entry-content\">" +
        kArticle + "</div></article><br></body></html>";
    const PageLineList lines = Lines(page);
    const MainContent content = FindMainContent(lines);
    ASSERT_TRUE(content.Found);
    // The heading of the article is kept as its own non-empty range, separate from the text
    // ranges.
    EXPECT_LT(content.Headline.Begin, content.Headline.End);
    const std::string text = MainText(lines, content);
    // Neither the heading nor the byline in the article's header is part of the text, though the
    // entry content is.
    EXPECT_EQ(text.find("Séjour"), std::string::npos) << text;
    EXPECT_EQ(text.find("Marie"), std::string::npos) << text;
    EXPECT_NE(text.find("transats"), std::string::npos) << text;

    engine.ResetPageCounters();
    engine.AnalysePage(lines, &content);
    const PageFigures figures = engine.SummarisePage("plage", 200);
    // Row 2 is H1: the article's heading, not the site's name in the navigation.
    EXPECT_EQ(figures.Rows[2].Blocks, 1);
    EXPECT_EQ(figures.Rows[2].Occurrences, 1);
}

TEST_F(MainContentTest, TheTextKeepsTheWordsOfInlineAndUnknownElements) {
    const std::string page =
        "<html><body><div class=article>" + kArticle +
        "<p>Une mer <b>très</b> <i>calme</i>, des prix bas (<x-source><a href=/s>34</a></x-source>), "
        "et une plage <custom-term>surveillée</custom-term> tout l'été, même le dimanche.</p>"
        "</div><br></body></html>";
    const PageLineList lines = Lines(page);
    const MainContent content = FindMainContent(lines);
    ASSERT_TRUE(content.Found);
    const std::string text = MainText(lines, content);
    // Inline and unknown elements, the link inside x-source included, add no break or space, so
    // "(34)" and the sentence read as one run of text.
    EXPECT_NE(text.find("Une mer très calme, des prix bas (34), et une plage surveillée tout l'été"),
              std::string::npos)
        << text;
}

TEST_F(MainContentTest, AnalysisOfTheMainContentTellsWhatItMeasuredAndKeepsTheVocabulary) {
    const FurnitureCase c = {"", "<nav><a href=/>Accueil</a> <a href=/x>Hippocampes géants</a></nav>",
                             "<footer><p>Mentions légales du kiosque.</p></footer>", "", ""};
    FetchedPage page;
    page.Status = 200;
    page.Lines = Lines(PageOf(c));
    AnalysisSettings settings;
    settings.Keyword = "plage";
    // Default settings: no main content is asked for, so PageWords equals the counted significant
    // words and KeptPercent is 100.
    const PageResult whole = Analyse(page, settings, engine);
    EXPECT_FALSE(whole.MainContentAsked);
    EXPECT_EQ(whole.PageWords, whole.Figures.Summary.SignificantWords);
    EXPECT_EQ(whole.KeptPercent(), 100);

    // A fresh engine: the words met only outside the main content stay out of its vocabulary.
    AnalysisEngine fresh(dataM);
    settings.MainContentOnly = true;
    const PageResult main = Analyse(page, settings, fresh);
    EXPECT_TRUE(main.MainContentAsked);
    ASSERT_TRUE(main.MainContentFound);
    EXPECT_TRUE(main.MeasuredMainContent());
    // PageWords still counts the whole page when only the main content is measured. It is the base
    // of the percentage.
    EXPECT_EQ(main.PageWords, whole.Figures.Summary.SignificantWords);
    EXPECT_LT(main.Figures.Summary.SignificantWords, main.PageWords);
    // A WordId of 0 means the word was never entered. These two appear only in the navigation and
    // the footer.
    EXPECT_EQ(fresh.WordId("hippocampes"), 0);
    EXPECT_EQ(fresh.WordId("kiosque"), 0);
    EXPECT_NE(fresh.WordId("transats"), 0);
    const int64_t kept = main.Figures.Summary.SignificantWords;
    // Rounded to the nearest whole percent: 2 kept of 3 gives (200 + 1) / 3 = 67, not 66.
    EXPECT_EQ(main.KeptPercent(), (kept * 100 + main.PageWords / 2) / main.PageWords);

    // The readability and the words of the page are of the main content then.
    settings.WithPageInfo = true;
    settings.MainContentOnly = false;
    const PageResult wholeRead = Analyse(page, settings, engine);
    bool footerRead = false;
    // On the whole page the footer's word reaches the body texts.
    for (const std::string& text : engine.BodyTexts()) footerRead |= text.find("kiosque") != std::string::npos;
    EXPECT_TRUE(footerRead);
    settings.MainContentOnly = true;
    const PageResult mainRead = Analyse(page, settings, fresh);
    ASSERT_TRUE(wholeRead.Reading.Available);
    ASSERT_TRUE(mainRead.Reading.Available);
    EXPECT_LT(mainRead.Reading.Words, wholeRead.Reading.Words);
    EXPECT_LT(mainRead.Reading.Sentences, wholeRead.Reading.Sentences);
    // Measuring the main content keeps the footer's text out of the body texts read for
    // readability.
    for (const std::string& text : fresh.BodyTexts()) EXPECT_EQ(text.find("kiosque"), std::string::npos) << text;

    // The text as counted: the furniture there but not counted, entities decoded, UTF-8.
    page.Lines = Lines(PageOf({"", "<nav><a href=/>Accueil &amp; plage</a></nav>", "", "", ""}));
    bool found = false;
    // With true, blocks outside the main content are still returned but marked as not counted, and
    // `found` reports whether a main content was found.
    const std::vector<PageTextBlock> blocks = AnalysedText(page, true, &found);
    ASSERT_TRUE(found);
    ASSERT_FALSE(blocks.empty());
    // The entity is decoded and the text comes back as UTF-8.
    EXPECT_EQ(blocks.front().Text, "Accueil & plage");
    EXPECT_FALSE(blocks.front().Counted);
    // The first block of the main content is the article's heading.
    EXPECT_EQ(blocks[1].Text, "Une semaine au bord de la mer");
    EXPECT_TRUE(blocks[1].Counted);
    // With false, nothing is set apart, so every block counts.
    for (const PageTextBlock& block : AnalysedText(page, false)) EXPECT_TRUE(block.Counted);
}
