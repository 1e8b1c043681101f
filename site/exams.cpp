/*
 * Builds each paper's exam from fixed question banks, one per subject. planOf picks the kinds and
 * counts of sections from the subject, the question count and the sequence. questionOf draws each
 * question at an offset set by the sequence and rotates a choice's options. numberOpenQuestions
 * totals the marks, and headingOf writes each section's title from those totals. The second half
 * turns the same exam into answer-sheet pages in one of six forms picked by sequence. Everything
 * follows from the paper's fields and the profile, so a paper's document, movie and answer sheet
 * agree question for question.
 */
#include "site/exams.h"

#include "common/gbk.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace site {

namespace {

// The questions a subject draws from, each with its key. A choice's options are written with the
// right ones where right says; a paper turns them so that its keys spread over the letters.
struct Choice {
    const char *stem;
    std::array<const char *, 4> options;
    // Letters refer to the stored order of options. Every single choice in these banks stores its
    // right option first, with right "A", and only setChoice moves it.
    const char *right; // "A", "AC"
    const char *reason;
};

struct Statement {
    const char *text;
    bool isTrue;
    const char *reason;
};

struct Blank {
    const char *stem; // holds "______"
    const char *value;
};

struct Prompt {
    const char *stem;
    const char *answer;
    // This is the question's own value: open questions take their points from here, not from
    // Points.
    int points;
};

// Banks are filled by position in this member order, with {} for a pool the subject lacks. drawn
// takes an index modulo the pool size, so planOf must never ask a subject for a kind whose pool is
// empty. The plans below keep to this: for example, Chinese, English and Aptitude have no multis
// and get no Multi section.
struct Bank {
    std::vector<Choice> choices, multis;
    std::vector<Statement> statements;
    std::vector<Blank> blanks;
    std::vector<Prompt> prompts;
};

const Bank &chineseBank()
{
    static const Bank bank {
        {
            {"下列词语中，没有错别字的一项是", {"迫不及待", "再接再励", "谈笑风声", "一愁莫展"}, "A",
                "其余三项应写作“再接再厉”“谈笑风生”“一筹莫展”。"},
            {"下列句子中，没有语病的一项是",
                {"我们要继续发扬艰苦奋斗的优良传统。", "通过这次学习，使我们提高了认识。", "他的写作水平明显改进了。",
                    "我们要防止这类事故不再发生。"},
                "A", "其余三项有缺主语、搭配不当、否定不当的毛病。"},
            {"下列诗句中，运用了比喻修辞手法的一项是",
                {"忽如一夜春风来，千树万树梨花开", "白发三千丈，缘愁似个长", "感时花溅泪，恨别鸟惊心",
                    "春风又绿江南岸，明月何时照我还"},
                "A", "以梨花比喻雪花；其余三项用的是夸张、拟人和词类活用。"},
            {"《红楼梦》的作者是", {"曹雪芹", "吴承恩", "罗贯中", "施耐庵"}, "A",
                "吴承恩著《西游记》，罗贯中著《三国演义》。"},
            {"“但愿人长久，千里共婵娟”的作者是", {"苏轼", "李白", "杜甫", "辛弃疾"}, "A", "出自苏轼《水调歌头》。"},
            {"“鲁迅”是下列哪位作家的笔名", {"周树人", "周作人", "沈雁冰", "舒庆春"}, "A",
                "沈雁冰笔名茅盾，舒庆春笔名老舍。"},
            {"我国第一部诗歌总集是", {"《诗经》", "《楚辞》", "《乐府诗集》", "《唐诗三百首》"}, "A",
                "《诗经》收录西周至春秋的诗歌。"},
            {"“三顾茅庐”的故事出自", {"《三国演义》", "《水浒传》", "《西游记》", "《儒林外史》"}, "A",
                "写刘备三请诸葛亮。"},
            {"“先天下之忧而忧，后天下之乐而乐”出自", {"《岳阳楼记》", "《醉翁亭记》", "《桃花源记》", "《小石潭记》"},
                "A", "出自范仲淹《岳阳楼记》。"},
        },
        {},
        {
            {"《史记》是我国第一部纪传体通史。", true, "《史记》由司马迁撰写，记载了从黄帝到汉武帝时期的历史。"},
            {"“唐宋八大家”中的唐代作家有韩愈、柳宗元和欧阳修。", false, "欧阳修是宋代人，唐代只有韩愈、柳宗元。"},
            {"《狂人日记》是我国现代文学史上第一篇白话小说。", true, "《狂人日记》是鲁迅1918年所作。"},
            {"“桃花潭水深千尺，不及汪伦送我情”是杜甫的诗句。", false, "出自李白的《赠汪伦》。"},
        },
        {
            {"补写出名句中的空缺部分：海内存知己，______。", "天涯若比邻"},
            {"补写出名句中的空缺部分：______，只是近黄昏。", "夕阳无限好"},
            {"补写出名句中的空缺部分：会当凌绝顶，______。", "一览众山小"},
            {"补写出名句中的空缺部分：______，病树前头万木春。", "沉舟侧畔千帆过"},
        },
        {
            {"把下面的句子翻译成现代汉语：学而不思则罔，思而不学则殆。",
                "只学习而不思考就会迷惑，只思考而不学习就会疑惑不定。", 6},
            {"简要分析“春风又绿江南岸”中“绿”字的妙处。",
                "“绿”字用作动词，意为“吹绿”，既写出春风的到来，又描绘出江南草木返青的景象，形象生动。", 6},
            {"以“坚持”为题，写一篇不少于八百字的文章。",
                "（作文）立意紧扣“坚持”，内容充实，结构完整，语言通顺，不少于八百字。", 40},
        },
    };
    return bank;
}

const Bank &mathematicsBank()
{
    static const Bank bank {
        {
            {"已知集合A={1,2,3}，B={2,3,4}，则A∩B=", {"{2,3}", "{1,2,3,4}", "{1,4}", "{3}"}, "A",
                "集合A与B的公共元素为2和3。"},
            {"复数i(1+i)等于", {"-1+i", "1+i", "-1-i", "1-i"}, "A", "i(1+i)=i+i²=-1+i。"},
            {"函数y=sin 2x的最小正周期是", {"π", "2π", "π/2", "4π"}, "A", "T=2π/2=π。"},
            {"等差数列{an}中，a1=2，公差d=3，则a5=", {"14", "11", "17", "15"}, "A", "a5=a1+4d=2+12=14。"},
            {"抛物线y²=8x的焦点坐标是", {"(2,0)", "(4,0)", "(0,2)", "(-2,0)"}, "A", "2p=8，p/2=2，焦点为(2,0)。"},
            {"若2^x=8，则x=", {"3", "4", "2", "6"}, "A", "2³=8，故x=3。"},
            {"从1,2,3,4中任取两个不同的数，其和为偶数的概率是", {"1/3", "1/2", "2/3", "1/4"}, "A",
                "共6种取法，和为偶数的有2种。"},
            {"函数f(x)=x³-3x的极小值是", {"-2", "2", "0", "-1"}, "A", "f′(x)=3x²-3，x=1时取极小值f(1)=-2。"},
            {"直线y=2x+1的斜率是", {"2", "1", "-2", "1/2"}, "A", "y=kx+b中k为斜率。"},
        },
        {
            {"下列函数中，既是奇函数又在(0,+∞)上单调递增的是", {"y=x³", "y=x²", "y=x", "y=cos x"}, "AC",
                "y=x²与y=cos x是偶函数。"},
            {"已知a>b>0，则下列不等式一定成立的是", {"a²>b²", "1/a<1/b", "a-b<0", "ab<0"}, "AB",
                "a>b>0时a-b>0，ab>0。"},
            {"下列各数中是无理数的有", {"1/3", "√2", "π", "0.5"}, "BC", "1/3与0.5是有理数。"},
        },
        {},
        {
            {"已知向量a=(1,2)，b=(x,1)，若a⊥b，则x=______．", "-2"},
            {"已知α为锐角，sin α=3/5，则tan α=______．", "3/4"},
            {"(x+1)⁵的展开式中x²的系数为______．", "10"},
            {"等比数列{an}中，a1=1，公比q=2，则前4项和S4=______．", "15"},
        },
        {
            {"已知函数f(x)=x²-2ax+3在区间[1,2]上单调递增，求a的取值范围。",
                "f(x)图象的对称轴为x=a，在[1,2]上单调递增需a≤1，故a的取值范围是(-∞,1]。", 12},
            {"已知数列{an}满足a1=1，an+1=an+2，求{an}的通项公式及前n项和Sn。",
                "{an}是首项为1、公差为2的等差数列，an=2n-1，Sn=n²。", 12},
            {"某商品进价为80元，按标价八折出售仍获利20%，求该商品的标价。",
                "设标价为x元，0.8x=80×(1+20%)=96，解得x=120，标价为120元。", 10},
        },
    };
    return bank;
}

const Bank &englishBank()
{
    static const Bank bank {
        {
            {"—Could you help me with my English? —______.",
                {"With pleasure", "Never mind", "That's right", "Not at all"}, "A", "答应别人的请求用With pleasure。"},
            {"He ______ to Beijing last year.", {"went", "goes", "has gone", "will go"}, "A",
                "last year表示过去，用一般过去时。"},
            {"This is ______ useful book.", {"a", "an", "the", "/"}, "A", "useful以辅音音素开头，用a。"},
            {"I have lived here ______ 2008.", {"since", "for", "in", "at"}, "A", "现在完成时接时间点用since。"},
            {"The girl ______ is singing is my sister.", {"who", "which", "whom", "whose"}, "A",
                "先行词指人，在从句中作主语，用who。"},
            {"If it ______ tomorrow, we will stay at home.", {"rains", "rained", "will rain", "is raining"}, "A",
                "if引导条件状语从句，主句将来时，从句用一般现在时。"},
            {"She is the ______ student in our class.", {"tallest", "taller", "tall", "most tall"}, "A",
                "三者以上比较用最高级。"},
            {"The letter ______ yesterday.", {"was sent", "sent", "is sent", "has sent"}, "A",
                "主语与动词是被动关系，且发生在过去。"},
            {"—How ______ is the shirt? —Fifty yuan.", {"much", "many", "long", "old"}, "A", "询问价格用How much。"},
        },
        {},
        {
            {"“Neither he nor I am a teacher.”的谓语形式正确。", true,
                "neither…nor…连接主语时，谓语与靠近的主语一致。"},
            {"“He suggested that we go there at once.”的表达正确。", true,
                "suggest表示建议时，宾语从句用(should)+动词原形。"},
            {"“Everyone have a dictionary.”的谓语形式正确。", false, "everyone作主语时谓语用单数has。"},
            {"“I am looking forward to hear from you.”的表达正确。", false,
                "look forward to中的to是介词，后接hearing。"},
        },
        {
            {"There are many ______ (child) in the park.", "children"},
            {"He runs ______ (fast) than his brother.", "faster"},
            {"She has ______ (write) three letters this morning.", "written"},
            {"It is ______ (interest) to learn English.", "interesting"},
        },
        {
            {"假定你是李华，请给英国朋友Tom写一封信，介绍你的暑假计划。词数100左右。",
                "（书面表达）要点齐全：问候、暑假计划及理由、结束语；语句通顺，格式正确，词数100左右。", 25},
            {"请以“My Favourite Book”为题，写一篇80词左右的短文。",
                "（书面表达）介绍书名、主要内容和喜欢的理由；结构完整，语法正确，词数80左右。", 20},
        },
    };
    return bank;
}

const Bank &physicsBank()
{
    static const Bank bank {
        {
            {"下列关于电磁感应现象的说法中，正确的是",
                {"闭合电路的一部分导体做切割磁感线运动时，电路中产生感应电流", "导体在磁场中运动时一定产生感应电流",
                    "感应电流的磁场方向总与原磁场方向相反", "穿过线圈的磁通量越大，感应电动势越大"},
                "A", "感应电流的磁场总是阻碍磁通量的变化；感应电动势取决于磁通量的变化率。"},
            {"物体从静止开始做匀加速直线运动，加速度为2 m/s²，则第3 s内的位移是", {"5 m", "9 m", "4 m", "6 m"}, "A",
                "前3 s位移9 m，前2 s位移4 m，第3 s内位移为5 m。"},
            {"下列物理量中，属于矢量的是", {"加速度", "质量", "时间", "路程"}, "A", "加速度既有大小又有方向。"},
            {"声音在15 ℃的空气中传播的速度约为", {"340 m/s", "1500 m/s", "34 m/s", "3400 m/s"}, "A",
                "声音在15 ℃空气中的传播速度约为340 m/s。"},
            {"家庭电路中，各用电器之间的连接方式是", {"并联", "串联", "有的串联有的并联", "先串联再并联"}, "A",
                "家用电器互不影响，工作电压相同，是并联的。"},
            {"阻值为10 Ω的电阻两端电压为5 V，通过它的电流是", {"0.5 A", "2 A", "50 A", "5 A"}, "A",
                "I=U/R=5 V/10 Ω=0.5 A。"},
            {"下列现象中，属于光的折射的是",
                {"插入水中的筷子看起来向上弯折", "平静湖面上出现树的倒影", "小孔成像", "日食的形成"}, "A",
                "倒影是光的反射，小孔成像和日食是光的直线传播。"},
            {"质量为2 kg的物体受到的重力是（g取10 N/kg）", {"20 N", "2 N", "0.2 N", "200 N"}, "A",
                "G=mg=2×10 N=20 N。"},
            {"关于惯性，下列说法正确的是",
                {"一切物体在任何情况下都有惯性", "只有运动的物体才有惯性", "速度越大的物体惯性越大",
                    "物体受力时惯性消失"},
                "A", "惯性是物体的固有属性，只与质量有关。"},
        },
        {
            {"关于自由落体运动（g取10 m/s²），下列说法正确的是",
                {"它是初速度为零的匀加速直线运动", "第1 s末的速度为10 m/s", "物体越重下落越快", "第1 s内的位移为10 m"},
                "AB", "v=gt=10 m/s，第1 s内位移为5 m，下落快慢与轻重无关。"},
            {"关于电场线，下列说法正确的是",
                {"电场线越密的地方电场强度越大", "电场线是真实存在的曲线", "电场线从正电荷出发终止于负电荷",
                    "两条电场线可以相交"},
                "AC", "电场线是假想的曲线，任意两条电场线都不相交。"},
            {"物体做匀速圆周运动时，保持不变的物理量是", {"周期", "线速度", "角速度", "向心加速度"}, "AC",
                "线速度和向心加速度的方向时刻改变。"},
        },
        {
            {"物体的速度越大，加速度一定越大。", false, "加速度描述速度变化的快慢，与速度大小无关。"},
            {"力是改变物体运动状态的原因。", true, "力不是维持运动的原因，而是改变运动状态的原因。"},
            {"晶体熔化时吸收热量，温度保持不变。", true, "晶体有固定的熔点。"},
            {"导体的电阻与加在它两端的电压成正比。", false, "电阻是导体本身的性质，与电压、电流无关。"},
        },
        {
            {"汽车以20 m/s的速度匀速行驶，10 s内通过的路程是______m．", "200"},
            {"标有“220 V 100 W”的灯泡正常工作10 h，消耗的电能是______kW·h．", "1"},
            {"重5 N的物体浸没在水中受到2 N的浮力，弹簧测力计的示数为______N．", "3"},
            {"物体做自由落体运动（g取10 m/s²），2 s末的速度为______m/s．", "20"},
        },
        {
            {"质量为2 kg的物体在水平面上受10 N的水平拉力，从静止开始运动，所受摩擦力为4 N，求物体的加速度和3 "
             "s内的位移。",
                "a=(F-f)/m=(10-4)/2 m/s²=3 m/s²，x=½at²=½×3×3² m=13.5 m。", 12},
            {"电阻R1=4 Ω与R2=6 Ω串联在10 V的电源上，求电路中的电流和R1两端的电压。",
                "I=U/(R1+R2)=10/(4+6) A=1 A，U1=IR1=1×4 V=4 V。", 10},
            {"用功率为1000 W的电热水壶把1 kg水从20 ℃加热到100 ℃，不计热损失，需要多长时间？（水的比热容为4200 "
             "J/(kg·℃)）",
                "Q=cmΔt=4200×1×80 J=336000 J，t=Q/P=336000/1000 s=336 s。", 10},
        },
    };
    return bank;
}

// Chemistry and biology, asked beside physics in a science paper.
const Bank &chemistryBiologyBank()
{
    static const Bank bank {
        {
            {"下列物质中，属于纯净物的是", {"蒸馏水", "空气", "海水", "石灰石"}, "A", "蒸馏水只由一种物质组成。"},
            {"实验室制取二氧化碳常用的药品是", {"大理石和稀盐酸", "大理石和稀硫酸", "碳酸钠和浓盐酸", "木炭和氧气"},
                "A", "稀硫酸与大理石反应生成微溶的硫酸钙，会阻止反应继续进行。"},
            {"在细胞有丝分裂过程中，染色体数目加倍发生在", {"后期", "前期", "中期", "末期"}, "A",
                "后期着丝点分裂，姐妹染色单体分开，染色体数目加倍。"},
            {"光合作用释放的氧气来自", {"水", "二氧化碳", "葡萄糖", "叶绿素"}, "A",
                "同位素标记实验表明，释放的氧全部来自水。"},
            {"下列关于酶的叙述中，正确的是",
                {"酶具有高效性和专一性", "酶都是蛋白质", "酶在反应后被消耗", "高温能提高酶的活性"}, "A",
                "少数酶是RNA；酶在反应前后不变；高温使酶失活。"},
        },
        {
            {"下列物质溶于水后，溶液呈酸性的是", {"氯化氢", "氢氧化钠", "二氧化碳", "氯化钠"}, "AC",
                "氢氧化钠溶液呈碱性，氯化钠溶液呈中性。"},
        },
        {
            {"所有的细胞都有细胞核。", false, "原核细胞和哺乳动物成熟的红细胞没有细胞核。"},
            {"化学反应前后，原子的种类和数目不变。", true, "这是质量守恒定律的微观解释。"},
        },
        {
            {"人体细胞中含量最多的化合物是______．", "水"},
            {"常温下，pH=7的溶液呈______性．", "中"},
        },
        {
            {"简述细胞有丝分裂各时期的主要特征。",
                "间期完成DNA复制和有关蛋白质的合成；前期出现染色体和纺锤体，核膜、核仁消失；中期着丝点排列在赤道板上；"
                "后期着丝点分裂，染色体移向两极；末期染色体、纺锤体消失，核膜、核仁重现。",
                12},
            {"设计一个实验，验证光合作用需要二氧化碳。",
                "取两组长势相同的植物，一组放在盛有氢氧化钠溶液的密闭装置中，另一组放在盛清水的装置中作对照，光照相同时"
                "间后用碘液检验叶片，只有对照组叶片变蓝。",
                10},
            {"写出实验室用高锰酸钾制取氧气的化学方程式，并说明收集方法。",
                "2KMnO4=K2MnO4+MnO2+O2↑（加热）；氧气不易溶于水、密度比空气大，可用排水法或向上排空气法收集。", 8},
        },
    };
    return bank;
}

// Physics with chemistry and biology, as a science paper asks.
const Bank &scienceBank()
{
    // Made once, on the first call: physics first, then chemistry and biology after it in each
    // pool. That gives 14 choices, 4 multis, 6 statements, 6 blanks and 6 prompts.
    static const Bank bank = [] {
        Bank all = physicsBank();
        const Bank &more = chemistryBiologyBank();
        all.choices.insert(all.choices.end(), more.choices.begin(), more.choices.end());
        all.multis.insert(all.multis.end(), more.multis.begin(), more.multis.end());
        all.statements.insert(all.statements.end(), more.statements.begin(), more.statements.end());
        all.blanks.insert(all.blanks.end(), more.blanks.begin(), more.blanks.end());
        all.prompts.insert(all.prompts.end(), more.prompts.begin(), more.prompts.end());
        return all;
    }();
    return bank;
}

const Bank &politicsBank()
{
    static const Bank bank {
        {
            {"马克思主义哲学的直接理论来源是",
                {"德国古典哲学", "英国古典政治经济学", "英法空想社会主义", "古希腊朴素唯物主义"}, "A",
                "马克思主义哲学直接继承了黑格尔的辩证法和费尔巴哈的唯物主义。"},
            {"商品的二因素是", {"使用价值和价值", "具体劳动和抽象劳动", "价值和交换价值", "私人劳动和社会劳动"}, "A",
                "具体劳动和抽象劳动是劳动的二重性。"},
            {"我国的根本政治制度是",
                {"人民代表大会制度", "中国共产党领导的多党合作和政治协商制度", "民族区域自治制度", "基层群众自治制度"},
                "A", "人民代表大会制度是我国的根本政治制度。"},
            {"认识的根本来源是", {"实践", "感觉", "理论", "书本知识"}, "A", "实践是认识的来源、动力、目的和检验标准。"},
            {"矛盾的基本属性是", {"同一性和斗争性", "普遍性和特殊性", "主要方面和次要方面", "绝对性和相对性"}, "A",
                "同一性和斗争性是矛盾的两个基本属性。"},
            {"中国特色社会主义最本质的特征是", {"中国共产党领导", "人民当家作主", "依法治国", "共同富裕"}, "A",
                "中国共产党领导是中国特色社会主义最本质的特征。"},
            {"剩余价值产生于", {"生产过程", "流通过程", "分配过程", "消费过程"}, "A",
                "剩余价值是雇佣工人在生产过程中创造的。"},
            {"新民主主义革命的三大法宝是",
                {"统一战线、武装斗争、党的建设", "土地革命、武装斗争、根据地建设", "统一战线、土地革命、党的建设",
                    "群众路线、实事求是、独立自主"},
                "A", "毛泽东在《〈共产党人〉发刊词》中总结了三大法宝。"},
        },
        {
            {"下列属于唯物辩证法基本规律的有", {"对立统一规律", "质量互变规律", "否定之否定规律", "价值规律"}, "ABC",
                "价值规律是商品经济的基本规律。"},
            {"社会主义核心价值观中，国家层面的价值目标有", {"富强", "自由", "民主", "诚信"}, "AC",
                "自由是社会层面的价值取向，诚信是个人层面的价值准则。"},
            {"下列属于我国社会主义基本经济制度的有",
                {"公有制为主体、多种所有制经济共同发展", "计划经济体制", "按劳分配为主体、多种分配方式并存",
                    "社会主义市场经济体制"},
                "ACD", "计划经济体制已被社会主义市场经济体制取代。"},
        },
        {},
        {},
        {
            {"结合所学知识，分析我国改革开放以来经济快速发展的主要原因。",
                "坚持党的领导和以经济建设为中心；坚持改革，建立社会主义市场经济体制；坚持对外开放，利用国内国际两个市场"
                "；重视科技创新和人才培养。",
                10},
            {"运用矛盾的观点，说明为什么要具体问题具体分析。",
                "矛盾具有特殊性，不同事物的矛盾各有特点，同一事物的矛盾在不同阶段也各有特点，所以要具体问题具体分析。",
                10},
            {"简述实践是检验真理的唯一标准的原因。",
                "真理是对客观事物及其规律的正确反映；实践具有直接现实性，能把主观与客观联系起来加以对照，所以是检验真理"
                "的唯一标准。",
                10},
            {"为什么说人民群众是历史的创造者？", "人民群众是社会物质财富和精神财富的创造者，是社会变革的决定力量。",
                10},
        },
    };
    return bank;
}

const Bank &aptitudeBank()
{
    static const Bank bank {
        {
            {"找规律填数：2，4，8，16，？，64", {"32", "24", "30", "48"}, "A", "后项是前项的2倍。"},
            {"找规律填数：1，4，9，16，？，36", {"25", "20", "24", "30"}, "A", "各项依次是1至6的平方。"},
            {"某商品按标价的八折出售，仍获利20%，进价为100元，则标价是", {"150元", "120元", "144元", "160元"}, "A",
                "0.8x=100×1.2，x=150。"},
            {"甲、乙两人从相距30千米的两地相向而行，甲每小时走4千米，乙每小时走6千米，几小时后相遇",
                {"3小时", "5小时", "2小时", "4小时"}, "A", "30÷(4+6)=3。"},
            {"“守株待兔”所蕴含的哲理是", {"把偶然当成必然", "量变引起质变", "矛盾具有普遍性", "实践是认识的基础"}, "A",
                "守株待兔把偶然发生的事当作必然规律。"},
            {"我国最长的河流是", {"长江", "黄河", "珠江", "黑龙江"}, "A", "长江全长约6300千米。"},
            {"下列成语中，与项羽有关的是", {"破釜沉舟", "卧薪尝胆", "纸上谈兵", "负荆请罪"}, "A",
                "卧薪尝胆说勾践，纸上谈兵说赵括，负荆请罪说廉颇。"},
            {"一项工程，甲单独做10天完成，乙单独做15天完成，两人合作需要", {"6天", "5天", "8天", "12天"}, "A",
                "1÷(1/10+1/15)=6。"},
            {"“不积跬步，无以至千里”出自", {"《荀子·劝学》", "《论语》", "《孟子》", "《庄子》"}, "A",
                "出自荀子《劝学》。"},
            {"我国的最高国家权力机关是", {"全国人民代表大会", "国务院", "最高人民法院", "全国政协"}, "A",
                "全国人民代表大会是最高国家权力机关。"},
        },
        {},
        {
            {"我国是工人阶级领导的、以工农联盟为基础的人民民主专政的社会主义国家。", true, "这是宪法规定的国家性质。"},
            {"行政机关可以通过规章设定行政拘留。", false, "限制人身自由的行政处罚只能由法律设定。"},
            {"公民的基本权利和基本义务是统一的。", true, "权利和义务相互依存，不可分割。"},
            {"地球自转的方向是自东向西。", false, "地球自西向东自转。"},
        },
        {},
        {},
    };
    return bank;
}

const Bank &essayBank()
{
    // Only prompts are filled, since essay papers consist of open questions alone.
    static const Bank bank {
        {},
        {},
        {},
        {},
        {
            {"根据给定资料1，概括当前城市交通拥堵的主要原因。",
                "私家车数量增长过快；道路规划不合理；公共交通不够便捷；停车管理不规范；部分市民规则意识淡薄。", 15},
            {"根据给定资料2，谈谈你对“绿水青山就是金山银山”的理解。",
                "保护生态环境就是保护生产力，改善生态环境就是发展生产力；要坚持绿色发展，使经济发展与环境保护相统一。",
                20},
            {"假如你是某社区工作人员，请根据给定资料3，拟写一份垃圾分类倡议书。",
                "格式规范，有标题、称呼、正文和落款；说明垃圾分类的意义、分类方法和要求，语言简洁，有号召力。", 20},
            {"根据给定资料4，就如何推进乡村振兴提出对策建议。",
                "发展特色产业，带动农民增收；加强基础设施建设；培养和引进人才；完善乡村治理，保护乡村生态与文化。", 15},
            {"参考给定资料，以“责任”为话题，自选角度，自拟题目，写一篇文章。",
                "（作文）观点明确，联系实际，论述深刻；结构完整，语言流畅，总字数1000～1200字。", 30},
            {"根据给定资料5，分析网络谣言的危害。",
                "扰乱社会秩序，损害公民和企业的合法权益，误导公众判断，损害政府公信力。", 15},
        },
    };
    return bank;
}

const Bank &bankOf(Subject subject)
{
    switch (subject) {
    case Subject::Chinese:
        return chineseBank();
    case Subject::Mathematics:
        return mathematicsBank();
    case Subject::English:
        return englishBank();
    case Subject::Physics:
        return physicsBank();
    case Subject::Science:
        return scienceBank();
    case Subject::Politics:
        return politicsBank();
    case Subject::Aptitude:
        return aptitudeBank();
    case Subject::Essay:
        return essayBank();
    }
    // Reached only by a value outside the enum.
    return aptitudeBank();
}

struct Part {
    QuestionKind kind;
    int count;
};

// The sections of a paper of n questions, in the order a paper of the subject sets them.
std::vector<Part> planOf(Subject subject, int n, int sequence)
{
    using K = QuestionKind;
    const Bank &bank = bankOf(subject);
    // Short papers, such as the large profile's three questions, form one section: choices, or
    // open questions for a bank without choices, which means the essay bank.
    if (n < 5)
        return {{bank.choices.empty() ? K::Open : K::Choice, n}};
    switch (subject) {
    case Subject::Chinese: {
        // Chinese papers take two judges once they have 10 or more questions, and always end with
        // 3 fills and 2 open questions. So 11 questions give 4 choices, 2 judges, 3 fills and 2
        // open questions.
        const int judges = n >= 10 ? 2 : 0;
        return {{K::Choice, n - 5 - judges}, {K::Judge, judges}, {K::Fill, 3}, {K::Open, 2}};
    }
    case Subject::Mathematics:
        // Papers at sequence 1, 5, 9 and so on with 9 or more questions trade two choices for two
        // multis: 10 questions give 3 choices, 2 multis, 3 fills and 2 open questions.
        if (sequence % 4 == 1 && n >= 9)
            return {{K::Choice, n - 7}, {K::Multi, 2}, {K::Fill, 3}, {K::Open, 2}};
        return {{K::Choice, n - 5}, {K::Fill, 3}, {K::Open, 2}};
    case Subject::English: {
        const int choices = (n - 4) / 2 * 2; // even, so that its points at 1.5 each add up to whole ones
        // For example, 9 questions give 4 choices, 2 judges, 2 fills and 1 open question.
        return {{K::Choice, choices}, {K::Judge, n - choices - 3}, {K::Fill, 2}, {K::Open, 1}};
    }
    case Subject::Physics:
    case Subject::Science: {
        // Odd sequences get two multis. Judges come only on papers without multis whose sequence
        // modulo 3 is 1, so no paper has both. Sequence 4 with 8 questions gives 2 choices, 2
        // judges, 2 fills and 2 open questions.
        const int multis = sequence % 2 == 1 ? 2 : 0;
        const int judges = multis == 0 && sequence % 3 == 1 ? 2 : 0;
        return {
            {K::Choice, n - 4 - multis - judges}, {K::Multi, multis}, {K::Judge, judges}, {K::Fill, 2}, {K::Open, 2}};
    }
    case Subject::Politics:
        return {{K::Choice, n - 5}, {K::Multi, 2}, {K::Open, 3}};
    case Subject::Aptitude:
        return {{K::Choice, n - 3}, {K::Judge, 3}};
    case Subject::Essay:
        // Once n reaches 5, an essay paper asks five open questions whatever n is.
        return {{K::Open, 5}};
    }
    return {};
}

struct Points {
    // Points for one question of each closed kind. multiPartial is what a partly right multi
    // earns, and 0 there means no partial credit.
    double choice, multi, multiPartial, judge, fill;
};

Points pointsOf(Subject subject)
{
    switch (subject) {
    case Subject::Chinese:
        return {3, 0, 0, 2, 1};
    case Subject::Mathematics:
        return {5, 5, 2, 0, 5};
    case Subject::English:
        return {1.5, 0, 0, 1, 1};
    case Subject::Physics:
        return {3, 5, 3, 2, 2};
    case Subject::Science:
        return {6, 6, 3, 2, 2};
    case Subject::Politics:
        return {1, 2, 0, 0, 0};
    case Subject::Aptitude:
        return {2, 0, 0, 1, 0};
    case Subject::Essay:
        break;
    }
    // Essay papers get all zeros, as their questions are all open.
    return {};
}

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

const QString kLetters = QStringLiteral("ABCD");

// How wide a text is set, a Chinese character counting one and a Latin letter half.
qreal unitsOf(const QString &text)
{
    qreal units = 0;
    // Any code unit from 0x80 up counts one, so "A．12" counts 0.5 + 1 + 0.5 + 0.5 = 2.5.
    for (const QChar c : text)
        units += c.unicode() < 0x80 ? 0.5 : 1;
    return units;
}

// A choice of the bank with its options turned by shift places, and its key turned with them.
void setChoice(ExamQuestion &question, const Choice &choice, int shift)
{
    // Option i shows stored option (i + shift) mod 4, and letter i joins the key when that stored
    // option's letter is in right. With right "A" and shift 1 the key is "D"; with right "AC" and
    // shift 1 it is "BD".
    for (int i = 0; i < 4; ++i)
        question.options << utf8(choice.options[size_t((i + shift) % 4)]);
    QString key;
    for (int i = 0; i < 4; ++i) {
        if (QString::fromLatin1(choice.right).contains(kLetters[(i + shift) % 4]))
            key += kLetters[i];
    }
    question.key = key;
    question.reason = utf8(choice.reason);
}

// The question-th of its kind in a paper of the given sequence: papers start at different places
// in the bank, and a paper asks no question twice.
template <typename T> const T &drawn(const std::vector<T> &pool, int sequence, int index)
{
    // Each paper starts five places further on, and sequence and index are never negative. In a
    // 9-question pool, sequence 2 draws stored questions 1, 2 and onward, since 10 mod 9 is 1.
    return pool[size_t(sequence * 5 + index) % pool.size()];
}

const QString kJudgeMark = QStringLiteral("（　　）");

ExamQuestion questionOf(
    const Bank &bank, const Points &points, QuestionKind kind, int index, int number, int sequence, bool englishStems)
{
    ExamQuestion question;
    question.number = number;
    question.kind = kind;
    const QString numbered = QStringLiteral("%1．").arg(number);
    // In English papers a choice's stem gets no bracket mark after it; judges always get one.
    const QString mark = englishStems ? QString() : kJudgeMark;
    switch (kind) {
    case QuestionKind::Choice:
    case QuestionKind::Multi: {
        const Choice &choice = drawn(kind == QuestionKind::Choice ? bank.choices : bank.multis, sequence, index);
        question.stem = numbered + utf8(choice.stem) + mark;
        // The shift also depends on the question number, so neighbouring choices on one paper put
        // their keys on different letters.
        setChoice(question, choice, (sequence + number) % 4);
        question.points = kind == QuestionKind::Choice ? points.choice : points.multi;
        question.partialPoints = kind == QuestionKind::Multi ? points.multiPartial : 0;
        break;
    }
    case QuestionKind::Judge: {
        const Statement &statement = drawn(bank.statements, sequence, index);
        question.stem = numbered + utf8(statement.text) + kJudgeMark;
        question.key = statement.isTrue ? QStringLiteral("√") : QStringLiteral("×");
        question.reason = utf8(statement.reason);
        question.points = points.judge;
        break;
    }
    case QuestionKind::Fill: {
        const Blank &blank = drawn(bank.blanks, sequence, index);
        question.stem = numbered + utf8(blank.stem);
        question.key = utf8(blank.value);
        question.points = points.fill;
        break;
    }
    case QuestionKind::Open: {
        const Prompt &prompt = drawn(bank.prompts, sequence, index);
        // Open stems get no number or points here; numberOpenQuestions adds both once the last
        // open question's points are final.
        question.stem = utf8(prompt.stem);
        question.key = utf8(prompt.answer);
        question.points = prompt.points;
        break;
    }
    }
    return question;
}

// Six numerals cover every plan, since no plan yields more than four non-empty sections.
const char *const kSectionNumbers[] = {"一", "二", "三", "四", "五", "六"};

QString sectionName(Subject subject, QuestionKind kind, bool withMultis)
{
    switch (kind) {
    case QuestionKind::Choice:
        if (subject == Subject::English)
            return QStringLiteral("单项填空");
        // Choices are titled as single choices when the paper also has a multi section, and always
        // in politics and aptitude papers.
        return withMultis || subject == Subject::Politics || subject == Subject::Aptitude ? QStringLiteral("单项选择题")
                                                                                          : QStringLiteral("选择题");
    case QuestionKind::Multi:
        return QStringLiteral("多项选择题");
    case QuestionKind::Judge:
        return QStringLiteral("判断题");
    case QuestionKind::Fill:
        if (subject == Subject::Chinese)
            return QStringLiteral("名句名篇默写");
        return subject == Subject::English ? QStringLiteral("用所给词的适当形式填空") : QStringLiteral("填空题");
    case QuestionKind::Open:
        switch (subject) {
        case Subject::Chinese:
            return QStringLiteral("阅读与写作");
        case Subject::English:
            return QStringLiteral("书面表达");
        case Subject::Mathematics:
        case Subject::Physics:
            return QStringLiteral("解答题");
        case Subject::Politics:
            return QStringLiteral("分析题");
        case Subject::Essay:
            return QStringLiteral("申论题");
        default:
            return QStringLiteral("非选择题");
        }
    }
    return {};
}

QString pointsText(double points)
{
    return QString::number(points);
}

// "一、选择题（本大题共8小题，每小题5分，共40分）" and the rules of its kind.
QString headingOf(const ExamSection &section, int index, Subject subject, bool withMultis)
{
    // A section is never empty, because examOf skips parts with a count of 0. Every question of a
    // closed section has the same points, so the first one's points stand for each.
    const QuestionKind kind = section.questions.front().kind;
    const ExamQuestion &first = section.questions.front();
    double total = 0;
    for (const ExamQuestion &question : section.questions)
        total += question.points;
    const QString count = QString::number(section.questions.size());
    QString rules;
    if (kind == QuestionKind::Open) {
        // Open questions differ in points, so only their count and total are given.
        rules = QStringLiteral("本大题共%1小题，共%2分").arg(count, pointsText(total));
        if (subject == Subject::Mathematics || subject == Subject::Physics)
            rules += QStringLiteral("。解答应写出文字说明、证明过程或演算步骤");
    } else if (subject == Subject::English) {
        rules =
            QStringLiteral("共%1小题；每小题%2分，满分%3分").arg(count, pointsText(first.points), pointsText(total));
    } else {
        // Chinese fills are counted per blank rather than per question.
        const QString each = subject == Subject::Chinese && kind == QuestionKind::Fill ? QStringLiteral("每空")
                                                                                       : QStringLiteral("每小题");
        rules = QStringLiteral("本大题共%1小题，%2%3分，共%4分")
                    .arg(count, each, pointsText(first.points), pointsText(total));
    }
    if (kind == QuestionKind::Multi) {
        // Without partial credit, politics multis say that any wrong or missing letter scores
        // nothing.
        rules += first.partialPoints > 0
            ? QStringLiteral(
                "。在每小题给出的四个选项中，有多项符合题目要求。全部选对的得%1分，部分选对的得%2分，有选错的得0分")
                  .arg(pointsText(first.points), pointsText(first.partialPoints))
            : QStringLiteral("。多选、少选、错选均不得分");
    }
    if (kind == QuestionKind::Judge)
        rules += QStringLiteral("。正确的打“√”，错误的打“×”");
    return QStringLiteral("%1、%2（%3）")
        .arg(utf8(kSectionNumbers[index]), sectionName(subject, kind, withMultis), rules);
}

// Open questions carry their points in their stems; the last is given what makes the paper's full
// marks a round number.
void numberOpenQuestions(ExamPaper &paper)
{
    // Sums every question, then tops up the last open question so the total ends in 0: 87 marks
    // get 3 more and become 90, while 90 stays as it is. A paper with no open question keeps its
    // plain sum. examOf calls this before headingOf and headerOf, which read the final points.
    ExamQuestion *last = nullptr;
    for (ExamSection &section : paper.sections) {
        for (ExamQuestion &question : section.questions) {
            paper.fullMarks += question.points;
            if (question.kind == QuestionKind::Open)
                last = &question;
        }
    }
    const double rest = std::fmod(10 - std::fmod(paper.fullMarks, 10), 10);
    if (last) {
        last->points += rest;
        paper.fullMarks += rest;
    }
    for (ExamSection &section : paper.sections) {
        for (ExamQuestion &question : section.questions) {
            if (question.kind == QuestionKind::Open)
                question.stem =
                    QStringLiteral("%1．（%2分）%3").arg(question.number).arg(question.points).arg(question.stem);
        }
    }
}

// A time that fits the paper's length.
int minutesFor(double fullMarks)
{
    // For example, 100 marks give 90 minutes and 150 marks give 120.
    return fullMarks <= 30 ? 40 : fullMarks <= 60 ? 60 : fullMarks <= 100 ? 90 : 120;
}

QString headerOf(const Paper &paper, double fullMarks)
{
    const int minutes = minutesFor(fullMarks);
    // High-school papers and papers at sequence 3, 7, 11 and so on use the shorter wording.
    if (paper.level == ExamLevel::HighSchool || paper.sequence % 4 == 3)
        return QStringLiteral("时量：%1分钟　满分：%2分").arg(minutes).arg(fullMarks);
    return QStringLiteral("考试时间：%1分钟　满分%2分").arg(minutes).arg(fullMarks);
}

// Every third paper, none with a figure (its first page has no room), opens with notes.
QStringList notesOf(const Paper &paper)
{
    if (paper.sequence % 3 != 1)
        return {};
    QStringList notes {QStringLiteral("注意事项："),
        QStringLiteral("1．答卷前，考生务必将姓名、准考证号填写在答题卡上。"),
        QStringLiteral("2．请将答案写在答题卡上，写在本试卷上无效。")};
    // Sequence 4 gets three numbered notes, while sequence 1 gets only two.
    if (paper.sequence % 2 == 0)
        notes << QStringLiteral("3．考试结束后，将本试卷和答题卡一并交回。");
    return notes;
}

int questionCount(const Paper &paper, Profile profile)
{
    // Large papers have three questions, so planOf gives them a single section; other papers have
    // 8 to 12 questions by sequence modulo 5.
    return profile == Profile::Large ? 3 : 8 + paper.sequence % 5;
}

} // namespace

ExamPaper examOf(const Paper &paper, Profile profile)
{
    const Bank &bank = bankOf(paper.subject);
    const Points points = pointsOf(paper.subject);
    const std::vector<Part> plan = planOf(paper.subject, questionCount(paper, profile), paper.sequence);
    // Tells sectionName whether the choice section shares the paper with a multi section, so the
    // choices are titled as single choices.
    const bool withMultis = std::any_of(
        plan.begin(), plan.end(), [](const Part &part) { return part.kind == QuestionKind::Multi && part.count > 0; });
    ExamPaper exam;
    // Numbers run across sections, so a section's first question follows the last question of the
    // section before it.
    int number = 0;
    for (const Part &part : plan) {
        if (part.count == 0)
            continue;
        ExamSection section;
        for (int i = 0; i < part.count; ++i)
            section.questions.push_back(
                questionOf(bank, points, part.kind, i, ++number, paper.sequence, paper.subject == Subject::English));
        exam.sections.push_back(std::move(section));
    }
    // Must run before headings and header are written, since both show totals that include the
    // last open question's top-up.
    numberOpenQuestions(exam);
    for (size_t s = 0; s < exam.sections.size(); ++s)
        exam.sections[s].heading = headingOf(exam.sections[s], int(s), paper.subject, withMultis);
    exam.header = headerOf(paper, exam.fullMarks);
    exam.notes = notesOf(paper);
    return exam;
}

QStringList questionsOf(const Paper &paper, Profile profile)
{
    QStringList stems;
    // Stems come in paper order; open stems already hold their number and points.
    for (const ExamQuestion &question : answerKeyOf(paper, profile))
        stems << question.stem;
    return stems;
}

std::vector<ExamQuestion> answerKeyOf(const Paper &paper, Profile profile)
{
    std::vector<ExamQuestion> key;
    for (const ExamSection &section : examOf(paper, profile).sections)
        key.insert(key.end(), section.questions.begin(), section.questions.end());
    return key;
}

QString printedQuestion(const ExamQuestion &question, qreal lineUnits)
{
    // Questions without options, such as judges, fills and open questions, print as their stem
    // alone.
    if (question.options.isEmpty())
        return question.stem;
    QStringList cells;
    qreal widest = 0;
    for (qsizetype i = 0; i < question.options.size(); ++i) {
        cells << QStringLiteral("%1．%2").arg(kLetters[i]).arg(question.options[i]);
        // Each cell counts one unit more than its text, for the gap between cells. The document's
        // 36 units fit four cells of up to 9 units in a row, or two of up to 18; otherwise each
        // cell takes a row.
        widest = std::max(widest, unitsOf(cells.back()) + 1);
    }
    const qsizetype perRow = 4 * widest <= lineUnits ? 4 : 2 * widest <= lineUnits ? 2 : 1;
    QStringList rows {question.stem};
    for (qsizetype i = 0; i < cells.size(); i += perRow)
        rows << cells.mid(i, perRow).join(QStringLiteral("  "));
    return rows.join('\n');
}

namespace {

constexpr qreal kSheetLineUnits = 28; // what a sheet's line holds, a Chinese character counting one
constexpr int kAnswersARow = 8; // in a table of answers

bool judgedInWords(const Paper &paper)
{
    // Sequences 4 to 7, 12 to 15 and so on write judge keys as words.
    return paper.sequence / 4 % 2 == 1;
}

QString shownKey(const ExamQuestion &question, bool inWords)
{
    // Only judge keys change: "√" becomes "对", and anything else becomes "错".
    if (question.kind != QuestionKind::Judge || !inWords)
        return question.key;
    return question.key == QStringLiteral("√") ? QStringLiteral("对") : QStringLiteral("错");
}

// "1. 【答案】C【解析】…": each question a line, as a sheet that explains gives it.
QStringList explainedLines(const ExamPaper &exam, bool inWords)
{
    QStringList lines;
    for (const ExamSection &section : exam.sections) {
        for (const ExamQuestion &question : section.questions) {
            QString line = QStringLiteral("%1. 【答案】%2").arg(question.number).arg(shownKey(question, inWords));
            // Fills and open answers have no reason in their banks, so their lines end at the
            // answer.
            if (!question.reason.isEmpty())
                line += QStringLiteral("【解析】") + question.reason;
            lines << line;
        }
    }
    return lines;
}

// Entries set several a line, as many as a line holds.
QStringList packed(const QStringList &entries)
{
    QStringList lines;
    QString line;
    for (const QString &entry : entries) {
        // An ideographic space counts one unit, and an entry "n．K" with a one-digit number counts
        // two. So nine entries fit on a 28-unit line, and the tenth starts another. An entry wider
        // than a line still gets a line of its own.
        const QString longer = line.isEmpty() ? entry : line + QStringLiteral("　") + entry;
        if (!line.isEmpty() && unitsOf(longer) > kSheetLineUnits) {
            lines << line;
            line = entry;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// "1-5 BCDAB": the keys of a choice section five numbers at a time.
QStringList rangeEntries(const ExamSection &section)
{
    QStringList entries;
    // Questions numbered 1 to 7 give "1-5 …" and "6-7 …"; questions 1 to 6 give "1-5 …" and "6．…".
    for (size_t first = 0; first < section.questions.size(); first += 5) {
        const size_t end = std::min(first + 5, section.questions.size());
        QString keys;
        for (size_t i = first; i < end; ++i)
            keys += section.questions[i].key;
        entries << (end - first == 1 ? QStringLiteral("%1．%2").arg(section.questions[first].number).arg(keys)
                                     : QStringLiteral("%1-%2 %3")
                                           .arg(section.questions[first].number)
                                           .arg(section.questions[end - 1].number)
                                           .arg(keys));
    }
    return entries;
}

bool inTable(QuestionKind kind)
{
    return kind == QuestionKind::Choice || kind == QuestionKind::Multi || kind == QuestionKind::Judge;
}

// Each section under its name ("一、选择题"): short keys several a line ("1．B　2．C"), or five a range,
// open answers each on a line of their own. A sheet with a table leaves out what the table holds.
QStringList listedLines(const ExamPaper &exam, SheetForm form, bool inWords)
{
    const bool tabled = form == SheetForm::Table || form == SheetForm::TablePictures;
    QStringList lines;
    for (const ExamSection &section : exam.sections) {
        const QuestionKind kind = section.questions.front().kind;
        // Tabled forms leave out choice, multi and judge sections, because the table already holds
        // their keys.
        if (tabled && inTable(kind))
            continue;
        // Keeps the heading's part before its full-width bracket: the numeral and section name,
        // without the rules.
        lines << section.heading.section(QStringLiteral("（"), 0, 0);
        if (kind == QuestionKind::Open) {
            for (const ExamQuestion &question : section.questions)
                lines << QStringLiteral("%1．%2").arg(question.number).arg(question.key);
            continue;
        }
        // Only single choices go in ranges; multi keys can run to several letters, so they are
        // listed one by one.
        if (form == SheetForm::Ranges && kind == QuestionKind::Choice) {
            lines << packed(rangeEntries(section));
            continue;
        }
        QStringList entries;
        for (const ExamQuestion &question : section.questions)
            entries << QStringLiteral("%1．%2").arg(question.number).arg(shownKey(question, inWords));
        lines << packed(entries);
    }
    return lines;
}

// "题号|1|2|…" over "答案|B|AC|…", kAnswersARow answers a row pair.
QStringList tableRowsOf(const ExamPaper &exam, bool inWords)
{
    QStringList numbers, keys;
    for (const ExamSection &section : exam.sections) {
        for (const ExamQuestion &question : section.questions) {
            if (!inTable(question.kind))
                continue;
            numbers << QString::number(question.number);
            keys << shownKey(question, inWords);
        }
    }
    QStringList rows;
    for (qsizetype first = 0; first < numbers.size(); first += kAnswersARow) {
        QStringList numberRow {QStringLiteral("题号")}, keyRow {QStringLiteral("答案")};
        for (qsizetype i = first; i < first + kAnswersARow; ++i) {
            // value() gives an empty string past the end, so the last pair is padded with blank
            // cells up to eight answers. For example, 10 answers make two row pairs, the second
            // with two filled cells.
            numberRow << numbers.value(i);
            keyRow << keys.value(i);
        }
        rows << numberRow.join('|') << keyRow.join('|');
    }
    return rows;
}

// The lines on as many pages as they need, the first page as given.
std::vector<MoviePage> flowed(const MoviePage &first, const QStringList &lines, bool asPictures)
{
    constexpr qreal kLowest = kMovieHeight - 16;
    std::vector<MoviePage> pages {first};
    for (const QString &line : lines) {
        const auto linesOf = [asPictures](MoviePage &page) -> QStringList & {
            return asPictures ? page.pictureLines : page.lines;
        };
        linesOf(pages.back()) << line;
        // A line that pushes the page past the lowest point moves to a new page, unless it is the
        // page's only line of that kind. So a single line that is too tall stays where it is
        // rather than opening page after page. The new page repeats the heading but not the table.
        if (pageBottom(pages.back()) > kLowest && linesOf(pages.back()).size() > 1) {
            linesOf(pages.back()).removeLast();
            pages.push_back(MoviePage {first.heading, {}});
            linesOf(pages.back()) << line;
        }
    }
    return pages;
}

} // namespace

SheetForm sheetFormOf(const Paper &paper)
{
    static constexpr SheetForm kForms[] = {SheetForm::Explained, SheetForm::Listed, SheetForm::Ranges, SheetForm::Table,
        SheetForm::ListedPictures, SheetForm::TablePictures};
    // Two papers in a row share a form, and the six forms repeat every twelve sequences: sequences
    // 0 and 1 get explained sheets, and 6 and 7 get tabled ones.
    return kForms[size_t(paper.sequence / 2) % std::size(kForms)];
}

std::vector<MoviePage> answerSheetOf(const Paper &paper, Profile profile)
{
    const ExamPaper exam = examOf(paper, profile);
    const SheetForm form = sheetFormOf(paper);
    const bool inWords = judgedInWords(paper);
    MoviePage first {gbk::toQString(paper.name) + QStringLiteral(" 参考答案"), {}};
    // An explained sheet already shows every key, so it never gets a table.
    if (form == SheetForm::Explained)
        return flowed(first, explainedLines(exam, inWords), false);
    if (form == SheetForm::Table || form == SheetForm::TablePictures) {
        // The table sits on the first page only; flowed starts any further pages without it.
        first.tableRows = tableRowsOf(exam, inWords);
        first.tableAsPictures = form == SheetForm::TablePictures;
    }
    return flowed(first, listedLines(exam, form, inWords), form == SheetForm::ListedPictures);
}

} // namespace site
