#!/usr/bin/env python3
"""Builds the bundled demo tour, examples/demo-tour/, from scratch.

The tour "Старый Верхнелугск" is a walk through an invented old river town:
eight stops, each with a picture, a text, a spoken track and two to four
timed slides, plus the catalogue, the map, the cover and the logo.

What it writes (the folder is deleted and written again on every run):

  config.txt          the catalogue, Windows-1251, CR LF line ends
  karta.jpg           the town map, 2600 x 1700, with a numbered spot at the
                      X/Y of every stop and a legend
  logoImage.bmp       the logo, 450 x 100, 24-bit Windows bitmap on white
  Images/oblozhka.jpg the cover, 800 x 600
  Images/01.jpg ...   the stop pictures, in several sizes (small ones that fit
                      the picture panel, large ones, a portrait one, a
                      3000 x 2000 camera-sized one)
  Images/s01a.jpg ... the slides; one of them lives in Images/detail/
  TEXT/01.txt ...     the stop texts, some RTF (cp1251 escapes), some plain
                      Windows-1251 text
  FULL/01.mp3 ...     the narration, espeak-ng's Russian voice, mono MP3

Every picture is drawn here with ImageMagick primitives and every sound is
spoken by espeak-ng, so the output depends on nothing but these tools.
Slide times are placed inside each track after its length has been measured.
At the end the result is checked: catalogue read back the way the player
reads it, every implied file present, spots found on the map, sizes.

Needs: python3 (standard library only), espeak-ng (with the ru voice), sox
and soxi (WAV padding and MP3 length; libsox-fmt-mp3), lame, ImageMagick 6
(convert, identify) and the DejaVu fonts (fonts-dejavu-core).

Usage: tools/make-demo-tour.py [output folder]   (default examples/demo-tour)
"""

import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(TOP, "examples", "demo-tour")
JOBS = min(6, os.cpu_count() or 1)
SIZE_LIMIT = 8 * 1024 * 1024

FONT = "DejaVu-Sans"
FONT_BOLD = "DejaVu-Sans-Bold"
FONT_ITALIC = "DejaVu-Sans-Oblique"
FONT_SERIF_BOLD = "DejaVu-Serif-Bold"

TITLE = "Старый Верхнелугск"
SPEECH_RATE = 150  # espeak-ng words per minute

# ---------------------------------------------------------------------------
# Content
#
# Narration paragraphs are spoken and also open the stop's text.  A marker
# {written|spoken} shows the first form in the text and speaks the second,
# for years and numerals that espeak-ng would decline wrongly.  In the texts
# *...* is bold and ~...~ italic (plain text drops the marks).
#
# picture: (width, height, theme, palette, post-filter)
# slides:  (file, width, height, theme, palette, view, post-filter,
#           caption, share of the track, last character of the line)
#          view is None for the whole scene or (zoom, centre x, centre y)
#          in scene units (the scene is 1000 x 750 units, ground at 600).
# ---------------------------------------------------------------------------

STOPS = [
    dict(
        name="Соборная площадь", x=1180, y=700, text="rtf",
        picture=(1600, 1200, "cathedral", "day", None),
        narration=[
            "Добро пожаловать в Верхнелугск! Наша прогулка начинается на Соборной площади, "
            "в самом сердце старого города. В {XVI|шестнадцатом} веке здесь, на высоком берегу "
            "Сельмы, стояла деревянная крепость, а посреди неё — первая церковь города.",
            "Нынешний Троицкий собор построен из кирпича в {1742|тысяча семьсот сорок втором} году "
            "на деньги горожан и купцов. Обратите внимание на пять глав собора: центральная "
            "покрыта золочёной медью, а четыре малые окрашены в синий цвет и усыпаны золотыми звёздами.",
            "Справа от собора поднимается шатровая колокольня высотой сорок восемь метров. "
            "С её верхнего яруса в ясную погоду видна излучина реки и заливные луга Заречья.",
        ],
        more=[
            ("Из истории площади", [
                "Площадь не раз меняла имя. В старых описях она зовётся Торговой, потом Кремлёвской, "
                "а с середины XIX века — Соборной. По праздникам здесь шумели ярмарки, а зимой "
                "заливали каток и ставили ледяную горку для детей.",
                "Мостовую из речного булыжника выложили в 1860-х годах. Её кусок сохранился у "
                "западного крыльца собора: камни там истёрты так, что блестят после дождя.",
            ]),
            ("Колокольня", [
                "Колокольню надстраивали дважды. Большой колокол весом *320 пудов* отлил в 1821 году "
                "местный мастер Илья Сорокин; по преданию, его звон был слышен за двенадцать вёрст, "
                "в селе Лугово.",
                "~Подняться на колокольню можно с мая по сентябрь, по выходным, с 11 до 17 часов. "
                "На верхний ярус ведут 164 ступени.~",
            ]),
            ("Что посмотреть", [
                "• солнечные часы на южной стене собора;",
                "• фрески XVIII века в притворе;",
                "• памятный камень на месте Спасских ворот крепости;",
                "• старый колодец-журавль у северной ограды.",
            ]),
        ],
        slides=[
            ("s01a.jpg", 1024, 768, "cathedral", "dusk", None, None, "Собор на закате", 0.10, "."),
            ("s01b.jpg", 640, 480, "cathedral", "day", (2.6, 430, 190), None, "Пять глав Троицкого собора", 0.42, "."),
            ("s01c.jpg", 600, 800, "cathedral", "day", (1.9, 700, 330), None, "Шатровая колокольня", 0.78, "."),
        ],
    ),
    dict(
        name="Гостиный двор", x=1540, y=795, text="plain",
        picture=(400, 300, "arcade", "day", None),
        narration=[
            "Мы на Соборной улице, перед Гостиным двором. Это длинное жёлтое здание с белыми арками "
            "построили в {1810-х|тысяча восемьсот десятых} годах по проекту губернского архитектора "
            "Фёдора Лапина. Под арками размещались сорок две лавки: здесь продавали ткани, соль, чай, "
            "скобяной товар и знаменитые верхнелугские пряники.",
        ],
        more=[
            ("Как торговали", [
                "Каждая лавка имела одну дверь под аркой и одно окно на втором этаже, где хозяин хранил "
                "товар. Утром лавки открывались по удару колокола на соборной колокольне, вечером по "
                "нему же закрывались. Торговать после звона запрещалось, и сторож обходил ряды с фонарём.",
                "Самые богатые лавки стояли у центральной арки, под часами. Место там покупали на аукционе, "
                "и оно переходило от отца к сыну.",
            ]),
            ("Верхнелугские пряники", [
                "Пряники пекли из ржаной муки с мёдом и патокой, а на доске вырезали узор: рыбу, коня, "
                "герб города с двумя скрещёнными вёслами. Зимой их везли санным путём в губернский город, "
                "летом — на баржах по Сельме.",
                "Старые пряничные доски хранятся теперь в краеведческом музее, последней остановке нашей "
                "прогулки.",
            ]),
            ("Сегодня", [
                "В Гостином дворе снова работают лавки и мастерские. В восточном крыле открыта "
                "пряничная, где можно попробовать пряник по старинному рецепту.",
            ]),
        ],
        slides=[
            ("s02a.jpg", 1920, 1080, "arcade", "day", (1.6, 500, 470), None, "Аркада Гостиного двора", 0.20, " "),
            ("s02b.jpg", 450, 300, "arcade", "day", None, "sepia", "Гостиный двор на старой открытке", 0.62, " "),
        ],
    ),
    dict(
        name="Купеческая улица", x=1760, y=550, text="rtf",
        picture=(800, 600, "house", "day", None),
        narration=[
            "Купеческая улица поднимается от Гостиного двора к холму. Здесь жили богатые торговые "
            "семьи, и каждый дом рассказывает о своём хозяине.",
            "Перед нами дом купца Ермолаева. Нижний этаж каменный, из красного кирпича: там была лавка "
            "и склад. Верхний этаж деревянный, жилой. Посмотрите на резные наличники окон. Мастера "
            "украшали их цветами, птицами и солнечными кругами, и ни один наличник на улице не "
            "повторяет другой.",
        ],
        more=[
            ("Дом Ермолаева", [
                "Дом построен около 1870 года. Купец Савва Ермолаев торговал льном и пенькой и держал "
                "три баржи на Сельме. В нижнем этаже сохранились сводчатые потолки и железные двери "
                "кладовых, в верхнем — изразцовая печь с синими цветами.",
                "Во дворе стоят амбар и каретный сарай, а за ними — сад с яблонями, которые, по "
                "семейному преданию, посадил сам хозяин.",
            ]),
            ("Резчики", [
                "Наличники для улицы резала артель братьев Кукушкиных из села Лугово. Узор переводили "
                "на доску по бумажному шаблону, а потом выпиливали лобзиком. Мастер брал за окно "
                "столько же, сколько стоил пуд муки.",
                "~Присмотритесь к наличнику над воротами: среди цветов там вырезаны две птицы-сирины "
                "и год окончания работы.~",
            ]),
            ("На что обратить внимание", [
                "• кованый козырёк над крыльцом;",
                "• чугунные тумбы у ворот, чтобы колёса телег не задевали столбы;",
                "• флюгер в виде лодки на крыше амбара.",
            ]),
        ],
        slides=[
            ("s03a.jpg", 700, 650, "house", "day", (2.4, 385, 375), None, "Резные наличники", 0.12, "."),
            ("s03b.jpg", 300, 400, "house", "day", (2.2, 850, 500), None, "Ворота усадьбы Ермолаева", 0.45, "."),
            ("s03c.jpg", 1280, 720, "house", "winter", None, None, "Купеческая улица зимой", 0.78, "."),
        ],
    ),
    dict(
        name="Пожарная каланча", x=1400, y=430, text="rtf",
        picture=(600, 900, "tower", "day", None),
        narration=[
            "Высокая башня над крышами — пожарная каланча. Деревянный город горел часто: в "
            "{1792|тысяча семьсот девяносто втором} году пожар уничтожил почти всю Торговую сторону. "
            "После этого горожане собрали деньги на пожарную часть, и в "
            "{1838|тысяча восемьсот тридцать восьмом} году здесь поднялась каланча высотой "
            "тридцать два метра.",
            "Днём и ночью на верхней галерее ходил дозорный. Заметив дым, он поднимал на мачте "
            "сигнальные шары: их число показывало, в какой части города пожар. Ночью вместо шаров "
            "зажигали фонари. Внизу, за широкими воротами, стояли бочки с водой, насосы и сани, "
            "а в конюшне ждали своей очереди крепкие лошади.",
            "Пожарная команда Верхнелугска славилась на всю губернию: на сборы ей хватало трёх минут. "
            "А сегодня в здании пожарной части открыта выставка старой пожарной техники.",
        ],
        more=[
            ("Сигналы каланчи", [
                "Один шар означал пожар на Соборной стороне, два — на Торговой, три — в Заречье. "
                "Красный флаг звал на помощь соседние сёла. Ночью те же знаки подавали фонарями, "
                "а в туман дозорный бил в колокол.",
            ]),
            ("Пожарный обоз", [
                "В обозе было шесть бочек, два ручных насоса и длинная лестница на колёсах. "
                "Лошадей подбирали одной масти, чтобы обоз узнавали издалека: в Верхнелугске "
                "это были рыжие кони. Их держали запряжёнными всю ночь.",
                "Командовал частью брандмейстер. Дольше всех, с 1881 по 1910 год, эту должность "
                "занимал отставной унтер-офицер Никита Бородин; его медная каска хранится в музее.",
            ]),
            ("Сегодня", [
                "~На выставке можно примерить настоящую медную каску и покачать ручной насос. Дважды "
                "в год, на день города и на масленицу, по улицам проезжает восстановленный конный обоз.~",
            ]),
        ],
        slides=[
            ("s04a.jpg", 800, 600, "tower", "dawn", None, None, "Каланча на рассвете", 0.08, "."),
            ("detail\\s04b.jpg", 1200, 900, "tower", "day", (3.0, 500, 165), None, "Смотровая галерея", 0.33, "."),
            ("s04c.jpg", 500, 800, "tower", "night", None, None, "Ночью на каланче зажигали фонари", 0.60, "."),
            ("s04d.jpg", 1024, 640, "tower", "day", None, "sepia", "Пожарная часть на старом снимке", 0.86, "."),
        ],
    ),
    dict(
        name="Городской сад", x=850, y=470, text="plain",
        picture=(3000, 2000, "garden", "day", "camera"),
        narration=[
            "Городской сад разбит в {1856|тысяча восемьсот пятьдесят шестом} году на месте старого "
            "крепостного вала. Липовые аллеи сходятся к белой ротонде, где по воскресеньям играл "
            "духовой оркестр. Летом здесь и сейчас звучит музыка, а самой старой липе у ротонды "
            "больше ста шестидесяти лет.",
        ],
        more=[
            ("Вал и сад", [
                "Земляной вал окружал крепость с трёх сторон, четвёртую защищал обрыв над рекой. "
                "Когда крепость обветшала, вал срыли, ров засыпали, а на ровном месте посадили "
                "двести лип, привезённых из губернского питомника.",
                "Часть вала всё же уцелела: это невысокая гряда вдоль северной аллеи, поросшая "
                "сиренью.",
            ]),
            ("Ротонда", [
                "Белая ротонда с восемью колоннами построена в 1880 году. Под её куполом играл "
                "оркестр пожарной команды, а рядом стояли скамьи для публики. Вечером аллеи "
                "освещали керосиновые фонари, и фонарщик обходил сад с лестницей.",
            ]),
            ("Летом", [
                "С июня по август по субботам в ротонде снова звучит музыка. У входа в сад работает "
                "прокат лодок на пруду, а в старой оранжерее — кафе.",
                "Сад — памятник природы. Кроме лип здесь растут клёны, вязы и редкий для этих мест "
                "маньчжурский орех, посаженный в 1912 году учениками городского училища.",
            ]),
            ("Пруд", [
                "Круглый пруд у восточного входа вырыт на месте крепостного рва. Зимой на нём заливают "
                "каток, как когда-то на Соборной площади, а летом по воде скользят лодки. Вокруг пруда "
                "стоят скамьи с табличками: их поставили жители в память о своих семьях.",
            ]),
        ],
        slides=[
            ("s05a.jpg", 900, 600, "garden", "autumn", None, None, "Ротонда осенью", 0.15, "."),
            ("s05b.jpg", 360, 480, "garden", "day", (2.0, 190, 480), None, "Липовая аллея", 0.55, "."),
        ],
    ),
    dict(
        name="Набережная и пристань", x=910, y=1285, text="rtf",
        picture=(360, 270, "pier", "day", None),
        narration=[
            "Спустимся к реке. Набережная Сельмы — любимое место прогулок горожан. В девятнадцатом "
            "веке Верхнелугск был оживлённым речным портом: сюда приходили баржи с хлебом и лесом, "
            "а с {1870-х|тысяча восемьсот семидесятых} годов — пассажирские пароходы.",
            "Деревянная пристань с зелёной крышей стоит на плаву и весной поднимается вместе с водой. "
            "Летом отсюда отправляется прогулочный теплоход: за час он проходит до Луговской излучины "
            "и обратно.",
        ],
        more=[
            ("Пароходы на Сельме", [
                "Первый пароход, «Сельма», пришёл в город в 1871 году и произвёл переполох: "
                "посмотреть на него собрался весь город. Вскоре у пристани стояли уже три "
                "пароходства, и билет до губернского города стоил рубль в каюте и тридцать копеек на палубе.",
                "Колёсные пароходы ходили по реке до 1950-х годов. Модель последнего из них, «Лопатин», "
                "можно увидеть в краеведческом музее.",
            ]),
            ("Половодье", [
                "Весной Сельма разливается на километр, и Заречье превращается в острова. "
                "Чтобы пристань не унесло, её ставят на понтоны и крепят цепями к каменным якорям. "
                "Отметки самых больших паводков видны на стене дома у спуска к воде.",
            ]),
            ("Полезно знать", [
                "• теплоход отправляется с июня по август, в 12, 15 и 18 часов;",
                "• у пристани есть прокат лодок и велосипедов;",
                "• ~по набережной до мельницы — двадцать минут пешком.~",
            ]),
        ],
        slides=[
            ("s06a.jpg", 1600, 900, "pier", "dusk", None, None, "Пароход у пристани вечером", 0.10, "."),
            ("s06b.jpg", 640, 360, "pier", "day", None, "sepia", "Пристань в начале XX века", 0.45, "."),
            ("s06c.jpg", 480, 480, "pier", "day", (2.8, 760, 520), None, "Колесо парохода", 0.80, "."),
        ],
    ),
    dict(
        name="Мельница на Студёнке", x=2140, y=900, text="plain",
        picture=(1200, 800, "mill", "day", None),
        narration=[
            "По Набережной улице мы дошли до речки Студёнки. Здесь стоит водяная мельница, "
            "построенная в {1884|тысяча восемьсот восемьдесят четвёртом} году мельником Прохором "
            "Гущиным. Вода падает на большое колесо, колесо вращает жернова, и они мелют зерно в муку. "
            "Мельница работала до {1960-х|тысяча девятьсот шестидесятых} годов, а сегодня колесо снова "
            "крутится: его восстановили волонтёры.",
        ],
        more=[
            ("Как устроена мельница", [
                "Студёнка перегорожена плотиной, и вода из пруда идёт к колесу по деревянному лотку. "
                "Колесо диаметром пять метров насажено на дубовый вал, а вал через шестерни вращает "
                "верхний жёрнов. Нижний жёрнов неподвижен, и зерно перетирается между ними.",
                "За день мельница молола до ста пудов зерна. Крестьяне привозили его из окрестных сёл "
                "и ждали своей очереди, иногда по двое суток.",
            ]),
            ("Мельник Гущин", [
                "Прохор Гущин был не только мельником, но и изобретателем: он придумал сито с "
                "ручным приводом для муки тонкого помола и получил за него медаль губернской выставки.",
            ]),
            ("Сегодня", [
                "В мельнице работает музей хлеба. По субботам мельник в фартуке показывает, "
                "как мелют зерно, а в пекарне рядом можно купить каравай из свежей муки.",
            ]),
            ("Дорога дальше", [
                "От мельницы вверх по Студёнке идёт тропа к роднику Студёный ключ — около километра "
                "по лесу. Назад, к центру, ведёт Мельничная улица, а по Торговой улице за десять минут "
                "можно дойти до усадьбы Лопатиных, последней остановки прогулки.",
            ]),
        ],
        slides=[
            ("s07a.jpg", 1000, 750, "mill", "day", (2.2, 330, 490), None, "Мельничное колесо", 0.18, " "),
            ("s07b.jpg", 2400, 1600, "mill", "autumn", None, None, "Мост через Студёнку осенью", 0.62, " "),
        ],
    ),
    dict(
        name="Усадьба Лопатиных", x=1650, y=1020, text="rtf",
        picture=(1024, 768, "manor", "day", None),
        narration=[
            "Наша прогулка заканчивается у усадьбы Лопатиных. Этот дом с белыми колоннами построил "
            "в {1799|тысяча семьсот девяносто девятом} году заводчик Андрей Лопатин, владелец "
            "полотняной фабрики. Сто лет в доме собиралось городское общество: здесь давали балы, "
            "ставили любительские спектакли и читали вслух новые журналы.",
            "С {1921|тысяча девятьсот двадцать первого} года в усадьбе работает краеведческий музей. "
            "В его залах — находки археологов с крепостного холма, купеческая посуда, пожарные каски, "
            "модели речных судов и старые фотографии города.",
            "Спасибо, что прошли этот путь вместе с нами. До новых встреч в Верхнелугске!",
        ],
        more=[
            ("Дом и парк", [
                "Главный дом стоит в глубине двора, за круглой клумбой. По сторонам — два флигеля: "
                "в одном жили слуги, в другом была контора фабрики. За домом спускается к реке "
                "липовый парк с прудом и беседкой.",
                "Портик с шестью колоннами сделан из дерева и оштукатурен под камень. Внутри "
                "сохранились расписные потолки и паркет из дуба и клёна.",
            ]),
            ("Залы музея", [
                "• *Крепость* — наконечники стрел, замки и печати XVI–XVII веков;",
                "• *Торговый город* — весы, гири, пряничные доски, вывески лавок;",
                "• *Река* — модели барж и пароходов, лоцманские карты Сельмы;",
                "• *Фотография* — снимки городского фотографа Павла Светлова 1890–1930 годов.",
            ]),
            ("Посетителям", [
                "~Музей открыт со среды по воскресенье с 10 до 18 часов. В летнем флигеле работает "
                "детская мастерская, где можно отпечатать свой пряник или открытку.~",
            ]),
        ],
        slides=[
            ("s08a.jpg", 1280, 960, "manor", "day", (2.2, 500, 440), None, "Портик с шестью колоннами", 0.12, "."),
            ("s08b.jpg", 700, 650, "manor", "winter", None, None, "Усадьба зимой", 0.45, "."),
            ("s08c.jpg", 600, 400, "manor", "day", None, "sepia", "Усадьба Лопатиных в 1900-е годы", 0.80, "."),
        ],
    ),
]

INSTRUCTIONS = [
    "КАК ПОЛЬЗОВАТЬСЯ АУДИОГИДОМ",
    "",
    "1. Выберите остановку в списке «ОСТАНОВКИ» внизу экрана и нажмите кнопку с треугольником "
    "(воспроизведение). Можно и просто дважды щёлкнуть по названию остановки.",
    "2. Слева появится картинка остановки, справа — её текст. Текст прокручивается сам, в такт "
    "рассказу, а полоска под кнопками показывает, сколько процентов рассказа уже прозвучало.",
    "3. Кнопка с квадратом ставит рассказ на паузу. Чтобы продолжить с того же места, снова "
    "нажмите кнопку с треугольником.",
    "4. Кнопки со стрелками по краям переходят к следующей или к предыдущей остановке. Когда "
    "рассказ заканчивается, следующая остановка начинается сама.",
    "5. Во время рассказа на месте картинки сменяются слайды с подписями.",
    "6. Кнопка «Показать карту» открывает карту города. Нажмите на кружок с номером остановки, "
    "и начнётся рассказ о ней. Большую карту можно передвинуть, перетащив её мышью. Чтобы "
    "закрыть карту, ничего не выбирая, нажмите правую кнопку мыши или клавишу Esc.",
    "7. Если картинка больше своего окна, под ней становится доступна лупа с плюсом: она "
    "открывает картинку в увеличенном виде. Лупа с минусом, щелчок по увеличенной картинке "
    "или клавиша Esc закрывают её.",
    "8. Кнопка «Выход» завершает работу программы.",
    "",
    "Приятной прогулки!",
]

ABOUT = [
    "АУДИОЭКСКУРСИЯ «СТАРЫЙ ВЕРХНЕЛУГСК»",
    "",
    "Пешеходная прогулка по историческому центру города Верхнелугска на реке Сельме: "
    "восемь остановок, от Соборной площади до усадьбы Лопатиных.",
    "",
    "Программа: Sonavia Player, версия 0.1.0.",
    "Полноэкранный проигрыватель аудиоэкскурсий для музейных киосков.",
    "",
    "Это демонстрационная экскурсия. Город, его улицы, здания и жители выдуманы. "
    "Все картинки и карта нарисованы сценарием tools/make-demo-tour.py средствами ImageMagick, "
    "голос синтезирован программой espeak-ng.",
]


def num_text(n):
    """The number text of stop n in file names and header prefixes."""
    return "0%d" % n if n <= 9 else "%d" % n


MARK = re.compile(r"\{([^|{}]*)\|([^|{}]*)\}")


def written(s):
    return MARK.sub(lambda m: m.group(1), s)


def spoken(s):
    return MARK.sub(lambda m: m.group(2), s)


# ---------------------------------------------------------------------------
# Small helpers
# ---------------------------------------------------------------------------

def run(cmd, **kw):
    env = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")
    r = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(cmd[:6]), r.stderr.decode("utf-8", "replace")))
    return r.stdout.decode("utf-8", "replace")


def need_tools():
    missing = [t for t in ("espeak-ng", "sox", "soxi", "lame", "convert", "identify") if not shutil.which(t)]
    if missing:
        sys.exit("missing tools: " + ", ".join(missing))
    if "DejaVu-Sans" not in run(["convert", "-list", "font"]):
        sys.exit("ImageMagick does not see the DejaVu fonts (fonts-dejavu-core)")


def hexrgb(c):
    c = c.lstrip("#")
    return [int(c[i:i + 2], 16) for i in (0, 2, 4)]


def mix(c1, c2, t):
    a, b = hexrgb(c1), hexrgb(c2)
    return "#%02x%02x%02x" % tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def quote(s):
    assert "'" not in s and "\\" not in s, s
    return "'" + s + "'"


def draw_args(cmds):
    """-draw arguments, split so that no single argument grows too long."""
    args, chunk, size = [], [], 0
    for c in cmds:
        if size + len(c) > 60000 and chunk:
            args += ["-draw", " ".join(chunk)]
            chunk, size = [], 0
        chunk.append(c)
        size += len(c) + 1
    if chunk:
        args += ["-draw", " ".join(chunk)]
    return args


class Mvg:
    """Collects MVG primitives; coordinates go through self.tx / self.ty."""

    def __init__(self, w, h, scale=1.0, ox=0.0, oy=0.0):
        self.w, self.h, self.k, self.ox, self.oy = w, h, scale, ox, oy
        self.cmds = []

    def tx(self, x):
        return self.ox + x * self.k

    def ty(self, y):
        return self.oy + y * self.k

    def p(self, x, y):
        return "%.1f,%.1f" % (self.tx(x), self.ty(y))

    def _style(self, fill, stroke, sw, extra=""):
        return "fill %s stroke %s stroke-width %.2f %s" % (
            quote(fill or "none"), quote(stroke or "none"), (sw or 0) * self.k, extra)

    def add(self, style, prim):
        self.cmds.append("push graphic-context %s %s pop graphic-context" % (style, prim))

    def poly(self, pts, fill, stroke=None, sw=0):
        self.add(self._style(fill, stroke, sw), "polygon " + " ".join(self.p(*q) for q in pts))

    def polyline(self, pts, stroke, sw, dash=None, cap="round"):
        extra = "stroke-linecap %s stroke-linejoin round" % cap
        if dash:
            extra += " stroke-dasharray %s" % ",".join("%.1f" % (d * self.k) for d in dash)
        self.add(self._style(None, stroke, sw, extra), "polyline " + " ".join(self.p(*q) for q in pts))

    def rect(self, x0, y0, x1, y1, fill, stroke=None, sw=0):
        self.add(self._style(fill, stroke, sw), "rectangle %s %s" % (self.p(x0, y0), self.p(x1, y1)))

    def rrect(self, x0, y0, x1, y1, r, fill, stroke=None, sw=0):
        self.add(self._style(fill, stroke, sw), "roundrectangle %s %s %.1f,%.1f" % (
            self.p(x0, y0), self.p(x1, y1), r * self.k, r * self.k))

    def circle(self, x, y, r, fill, stroke=None, sw=0):
        self.add(self._style(fill, stroke, sw), "circle %s %s" % (self.p(x, y), self.p(x + r, y)))

    def ellipse(self, x, y, rx, ry, fill, stroke=None, sw=0, a0=0, a1=360):
        self.add(self._style(fill, stroke, sw), "ellipse %s %.1f,%.1f %d,%d" % (
            self.p(x, y), rx * self.k, ry * self.k, a0, a1))

    def line(self, x0, y0, x1, y1, stroke, sw):
        self.add(self._style(None, stroke, sw, "stroke-linecap round"), "line %s %s" % (self.p(x0, y0), self.p(x1, y1)))

    def path(self, segs, fill, stroke=None, sw=0):
        """segs: list of (letter, points...) with absolute scene coordinates."""
        parts = []
        for seg in segs:
            parts.append(seg[0] + " " + " ".join(self.p(*q) for q in seg[1:]))
        self.add(self._style(fill, stroke, sw), "path " + quote(" ".join(parts)))

    def text(self, x, y, s, size, fill, font=FONT, anchor="middle", stroke=None, sw=0, angle=0):
        """Text whose line is vertically centred on y."""
        style = "font %s font-size %.1f text-anchor %s %s" % (
            quote(font), size * self.k, anchor, self._style(fill, stroke, sw))
        if angle:
            prim = "translate %s rotate %.1f text 0,%.1f %s" % (self.p(x, y), angle, 0.36 * size * self.k, quote(s))
        else:
            prim = "text %.1f,%.1f %s" % (self.tx(x), self.ty(y) + 0.36 * size * self.k, quote(s))
        self.add(style, prim)


# ---------------------------------------------------------------------------
# Scenes for the stop pictures and slides
# ---------------------------------------------------------------------------

PALETTES = {
    "day": dict(sky=("#5f9fd8", "#dcecf7"), sun=("#fff6cc", 830, 120, 42), clouds="#ffffffd0",
                hill="#9dbd86", hill2="#86ad73", ground="#8cbc67", pave="#d9cfba", foliage=("#4e8f3a", "#5fa045", "#3f7a30"),
                trunk="#6b4a2b", glass="#35536f", tint=None, water=("#4f8fcb", "#8fc1e8")),
    "dusk": dict(sky=("#26336a", "#f6a467"), sun=("#ffd07a", 800, 470, 55), clouds="#f5b497a0",
                 hill="#5b5678", hill2="#4a4766", ground="#5f6d4c", pave="#ad9c88", foliage=("#35543a", "#41603f", "#2d4a31"),
                 trunk="#3b2c20", glass="#ffd98a", tint=("#3a2d55", 0.35), water=("#3c4d80", "#e89b6e")),
    "dawn": dict(sky=("#f1b7a6", "#fdf0d5"), sun=("#ffe1a0", 160, 470, 50), clouds="#ffffffb0",
                 hill="#b7b3a0", hill2="#a6a38f", ground="#9cbb79", pave="#e0d2bd", foliage=("#5f8f4a", "#6f9d52", "#4f7d40"),
                 trunk="#6b4a2b", glass="#6d7d95", tint=("#ffb38a", 0.12), water=("#8aa6c8", "#f4cdb5")),
    "winter": dict(sky=("#98b2d3", "#eef3f8"), sun=("#fffbea", 820, 130, 38), clouds="#ffffffe0",
                   hill="#dbe5ee", hill2="#cfdbe6", ground="#f3f6fa", pave="#e1e7ee", foliage=("#e9eff5", "#dbe4ec", "#f6f9fc"),
                   trunk="#574636", glass="#3b5670", tint=("#c9d6e6", 0.10), water=("#7d9bb5", "#c9d8e6"), snow=True),
    "autumn": dict(sky=("#7aa3c7", "#f2e2c4"), sun=("#fff0c0", 830, 130, 40), clouds="#ffffffc0",
                   hill="#b59a5a", hill2="#a38a4e", ground="#a8a15b", pave="#d8c9a8", foliage=("#d9822b", "#e0a526", "#b5531f", "#c9a227"),
                   trunk="#5a3a22", glass="#35536f", tint=None, water=("#4f86b0", "#9cc2df")),
    "night": dict(sky=("#0a1230", "#2b3d6b"), moon=("#f3f0d8", 800, 110, 34), clouds=None,
                  hill="#1c2643", hill2="#17203a", ground="#24342b", pave="#3f4250", foliage=("#1d3122", "#233e29", "#18291c"),
                  trunk="#231b14", glass="#ffd36b", tint=("#0a1230", 0.55), water=("#142248", "#c9b56a"), stars=True),
}


class Scene(Mvg):
    """A 1000 x 750 unit scene (ground line at 600) fitted into w x h pixels.

    The scale is the geometric mean of the two ways of fitting, so portrait
    and wide pictures lose a little at the sides or at the top of the sky.
    The ground is anchored at the bottom unless a view (zoom, centre) is given.
    """

    def __init__(self, w, h, pal, view=None):
        s = math.sqrt((w / 1000.0) * (h / 750.0))
        if view:
            zoom, cx, cy = view
            s *= zoom
        else:
            cx, cy = 500.0, 750.0 - h / (2.0 * s)
        Mvg.__init__(self, w, h, s, w / 2.0 - cx * s, h / 2.0 - cy * s)
        self.pal = pal
        self.rng = random.Random(w * 7919 + h)

    def c(self, col):
        t = self.pal.get("tint")
        return mix(col, t[0], t[1]) if t else col

    def roof(self, col):
        return "#f4f7fb" if self.pal.get("snow") else self.c(col)


def background(sc, horizon=600):
    p = sc.pal
    if p.get("stars"):
        for _ in range(90):
            x, y = sc.rng.uniform(-400, 1400), sc.rng.uniform(-300, 420)
            sc.circle(x, y, sc.rng.choice((1.2, 1.6, 2.2)), "#fff8e0")
    if p.get("moon"):
        col, x, y, r = p["moon"]
        sc.circle(x, y, r * 1.7, "#f3f0d820")
        sc.circle(x, y, r, col)
        sc.circle(x + r * 0.45, y - r * 0.2, r * 0.85, sc.pal["sky"][0])
    if p.get("sun"):
        col, x, y, r = p["sun"]
        sc.circle(x, y, r * 1.8, col + "40")
        sc.circle(x, y, r * 1.35, col + "70")
        sc.circle(x, y, r, col)
    if p.get("clouds"):
        for cx, cy, k in ((160, 120, 1.0), (560, 70, 0.8), (1180, 150, 1.1), (-250, 60, 0.9)):
            for dx, dy, rx, ry in ((0, 0, 70, 26), (45, -18, 50, 28), (-45, -10, 45, 22), (90, 4, 40, 18)):
                sc.ellipse(cx + dx * k, cy + dy * k, rx * k, ry * k, p["clouds"])
    for x, rx, ry, col in ((-700, 600, 110, p["hill2"]), (150, 520, 95, p["hill"]), (900, 560, 120, p["hill2"]),
                           (1650, 600, 100, p["hill"])):
        sc.ellipse(x, horizon + 10, rx, ry, col)
    sc.rect(-3000, horizon, 4000, 3000, p["ground"])


def tree(sc, x, base, h, kind="round"):
    p = sc.pal
    fol = p["foliage"]
    if kind == "fir":
        sc.rect(x - h * 0.04, base - h * 0.2, x + h * 0.04, base, sc.c(p["trunk"]))
        dark = "#e8eef4" if p.get("snow") else sc.c("#2f5e35")
        for i in range(3):
            w = h * (0.36 - i * 0.08)
            y0 = base - h * (0.15 + i * 0.25)
            sc.poly([(x - w, y0), (x + w, y0), (x, y0 - h * 0.42)], dark, sc.c("#23452a") if not p.get("snow") else "#c8d3de", 1)
        return
    sc.poly([(x - h * 0.05, base), (x + h * 0.05, base), (x + h * 0.025, base - h * 0.55), (x - h * 0.025, base - h * 0.55)],
            sc.c(p["trunk"]))
    r = h * 0.26
    for i, (dx, dy, k) in enumerate(((-0.6, 0.1, 0.9), (0.6, 0.05, 0.85), (0, -0.35, 1.0), (0, 0.2, 1.0))):
        col = fol[i % len(fol)]
        sc.circle(x + dx * r, base - h * 0.62 + dy * r, r * k, col if p.get("snow") else sc.c(col))
    if p.get("snow"):
        for dx in (-0.6, 0.6, 0):
            sc.circle(x + dx * r, base - h * 0.62 + 0.25 * r, r * 0.35, "#c9d3dd")


def arched_window(sc, x0, y0, x1, y1, glass, frame="#ffffff", fw=3):
    w = x1 - x0
    r = w / 2.0
    seg = "M %s L %s A %.1f,%.1f 0 0,1 %s L %s Z" % (sc.p(x0, y1), sc.p(x0, y0 + r), r * sc.k, r * sc.k, sc.p(x1, y0 + r), sc.p(x1, y1))
    sc.add(sc._style(glass, frame, fw), "path " + quote(seg))


def onion(sc, x, base, w, h, fill, stroke):
    sc.path([("M", (x - w * 0.5, base)),
             ("C", (x - w * 0.75, base - h * 0.38), (x - w * 0.12, base - h * 0.62), (x, base - h)),
             ("C", (x + w * 0.12, base - h * 0.62), (x + w * 0.75, base - h * 0.38), (x + w * 0.5, base)),
             ("Z",)], fill, stroke, 2)


def cross(sc, x, y, h, col):
    sc.line(x, y, x, y - h, col, 3)
    sc.line(x - h * 0.28, y - h * 0.68, x + h * 0.28, y - h * 0.68, col, 3)
    sc.line(x - h * 0.2, y - h * 0.3, x + h * 0.2, y - h * 0.4, col, 2.5)


def scene_cathedral(sc):
    p = sc.pal
    background(sc)
    sc.poly([(-500, 600), (1500, 600), (1500, 750), (-500, 750)], sc.c(p["pave"]))
    for i in range(-8, 20):
        sc.line(i * 70, 600, i * 95 - 200, 760, sc.c("#bfb39c"), 1.5)
    tree(sc, 90, 605, 190)
    tree(sc, 930, 610, 170)
    wall, trim, gold, blue = sc.c("#f5f0e6"), sc.c("#d9cdb6"), sc.c("#e2b53e"), sc.c("#2f5fa8")
    # main cube with a low apse
    sc.ellipse(230, 600, 80, 150, wall, trim, 2, 180, 360)
    sc.rect(280, 330, 580, 600, wall, trim, 2)
    sc.rect(272, 322, 588, 338, sc.c("#e9e0cf"), trim, 2)
    sc.poly([(268, 322), (592, 322), (562, 300), (298, 300)], sc.roof("#4f7f5f"), sc.c("#3d6349"), 2)
    for x in (320, 375, 485, 540):
        arched_window(sc, x - 14, 380, x + 14, 440, sc.c(p["glass"]), trim, 2)
        arched_window(sc, x - 12, 480, x + 12, 530, sc.c(p["glass"]), trim, 2)
    arched_window(sc, 400, 470, 460, 600, sc.c("#6b3d2a"), sc.c("#c9b99c"), 4)
    sc.line(430, 500, 430, 600, sc.c("#4a2a1d"), 2)
    # drums and domes
    for x, w, h, col, dw in ((330, 52, 70, blue, 26), (530, 52, 70, blue, 26), (430, 86, 118, gold, 40)):
        top = 300 - (44 if w > 60 else 30)
        sc.rect(x - dw, top, x + dw, 300, wall, trim, 2)
        for wx in (x - dw * 0.5, x + dw * 0.5):
            arched_window(sc, wx - 5, top + 8, wx + 5, 294, sc.c(p["glass"]), trim, 1)
        onion(sc, x, top, w, h, col, sc.c("#5a4a20") if col == gold else sc.c("#1d3d70"))
        if col == blue:
            for sx, sy in ((-10, 25), (8, 38), (-4, 52), (12, 18)):
                sc.circle(x + sx, top - sy, 2.6, gold)
        cross(sc, x, top - h, 36 if w > 60 else 26, gold)
    # bell tower
    sc.rect(640, 400, 760, 600, wall, trim, 2)
    arched_window(sc, 680, 520, 720, 600, sc.c("#6b3d2a"), trim, 3)
    sc.rect(630, 392, 770, 404, sc.c("#e9e0cf"), trim, 2)
    sc.rect(655, 300, 745, 392, wall, trim, 2)
    for x in (675, 700, 725):
        arched_window(sc, x - 9, 318, x + 9, 380, sc.c("#2a2a3a"), trim, 2)
    sc.ellipse(700, 372, 10, 12, gold, None, 0, 180, 360)
    sc.rect(648, 292, 752, 302, sc.c("#e9e0cf"), trim, 2)
    sc.poly([(652, 292), (748, 292), (700, 150)], sc.roof("#4f7f5f"), sc.c("#3d6349"), 2)
    for k in range(1, 4):
        yy = 292 - k * 34
        sc.rect(700 - 4, yy - 8, 700 + 4, yy, sc.c(p["glass"]))
    sc.rect(693, 130, 707, 150, wall, trim, 1)
    onion(sc, 700, 130, 22, 34, gold, sc.c("#5a4a20"))
    cross(sc, 700, 96, 26, gold)


def scene_arcade(sc):
    p = sc.pal
    background(sc)
    sc.rect(-1000, 600, 2000, 760, sc.c(p["pave"]))
    wall, white, roof = sc.c("#e8c15f"), sc.c("#fbf6ea"), sc.roof("#4f8063")
    sc.poly([(60, 360), (940, 360), (905, 322), (95, 322)], roof, sc.c("#3b6149"), 2)
    sc.rect(70, 360, 930, 600, wall, sc.c("#b8913a"), 2)
    sc.rect(62, 352, 938, 366, white, sc.c("#cdbf9f"), 1.5)
    sc.rect(70, 455, 930, 466, white, sc.c("#cdbf9f"), 1)
    # pediment with a clock
    sc.poly([(400, 352), (600, 352), (500, 286)], wall, sc.c("#b8913a"), 2)
    sc.poly([(392, 356), (608, 356), (500, 280)], None, white, 5)
    sc.circle(500, 326, 19, white, sc.c("#7a6a4a"), 2)
    sc.line(500, 326, 500, 313, "#333333", 2)
    sc.line(500, 326, 510, 330, "#333333", 2)
    sc.text(500, 410, "ГОСТИНЫЙ ДВОР", 26, sc.c("#6a4a1a"), FONT_SERIF_BOLD)
    lit = p["glass"].startswith("#ff")
    for i in range(11):
        x = 110 + i * 78
        if i not in (4, 5, 6):
            sc.rect(x - 11, 372, x + 11, 398, sc.c(p["glass"]), white, 2)
        arched_window(sc, x - 27, 485, x + 27, 600, "#ffcf7a" if lit else sc.c("#5a3d2b"), white, 4)
        if i < 10:
            sc.rect(x + 33, 470, x + 45, 600, white, sc.c("#d8ccb2"), 1)
    for x in (240, 700):
        sc.circle(x, 640, 14, sc.c("#7b5a3a"))
        sc.rect(x - 30, 612, x + 30, 640, sc.c("#a0522d"), sc.c("#6b3a20"), 1.5)
    tree(sc, 990, 620, 200)
    tree(sc, 20, 625, 180)


def scene_house(sc):
    p = sc.pal
    background(sc)
    sc.rect(-1000, 600, 2000, 760, sc.c(p["pave"]))
    brick, logs, roof, white = sc.c("#b4533b"), sc.c("#9a7453"), sc.roof("#5a6e7f"), sc.c("#fbf8f0")
    tree(sc, 110, 610, 330)
    sc.rect(250, 455, 750, 600, brick, sc.c("#7d3526"), 2)
    for row in range(7):
        y = 465 + row * 19
        sc.line(252, y, 748, y, sc.c("#9a4331"), 1)
    sc.rect(255, 300, 745, 455, logs, sc.c("#6b4e35"), 2)
    for row in range(9):
        y = 310 + row * 17
        sc.line(257, y, 743, y, sc.c("#7d5c40"), 2)
        sc.circle(257, y - 8, 7, sc.c("#b58d68"), sc.c("#6b4e35"), 1)
        sc.circle(743, y - 8, 7, sc.c("#b58d68"), sc.c("#6b4e35"), 1)
    sc.poly([(225, 302), (775, 302), (500, 175)], roof, sc.c("#3d4b57"), 2)
    sc.poly([(262, 296), (738, 296), (500, 190)], sc.c("#c79e72"), sc.c("#6b4e35"), 1.5)
    sc.circle(500, 250, 22, sc.c(p["glass"]), white, 4)
    for x in (315, 385, 455, 545, 615, 685):
        if x in (455, 545):
            continue
        # window with carved frame
        sc.rect(x - 20, 335, x + 20, 420, sc.c(p["glass"]), white, 3)
        sc.line(x, 337, x, 418, white, 2)
        sc.poly([(x - 30, 332), (x + 30, 332), (x, 306)], white, sc.c("#c9c2b0"), 1)
        sc.circle(x, 323, 6, sc.c("#3f7fbf"))
        sc.rect(x - 28, 420, x + 28, 430, white)
        for k in range(-2, 3):
            sc.circle(x + k * 11, 434, 4, white)
        sc.line(x - 26, 335, x - 26, 420, white, 4)
        sc.line(x + 26, 335, x + 26, 420, white, 4)
    for x in (300, 380, 460, 540, 620, 700):
        sc.rect(x - 16, 490, x + 16, 545, sc.c(p["glass"]), sc.c("#e6d8c0"), 3)
        sc.ellipse(x, 490, 18, 10, sc.c("#e6d8c0"), None, 0, 180, 360)
    sc.rect(470, 350, 530, 420, sc.c(p["glass"]), white, 3)
    # porch with a hood
    sc.rect(460, 520, 540, 600, sc.c("#5b3a24"), sc.c("#3a2414"), 2)
    sc.poly([(450, 515), (550, 515), (535, 500), (465, 500)], sc.c("#3d4b57"))
    # fence and gate
    for i in range(14):
        x = 770 + i * 18
        sc.poly([(x, 600), (x + 12, 600), (x + 12, 515), (x + 6, 505), (x, 515)], sc.c("#a9855d"), sc.c("#6b4e35"), 1)
    sc.rect(820, 470, 830, 600, sc.c("#7a5a3a"))
    sc.rect(880, 470, 890, 600, sc.c("#7a5a3a"))
    sc.path([("M", (815, 472)), ("Q", (855, 440), (895, 472))], None, white, 5)
    sc.rect(832, 500, 878, 600, sc.c("#8b6543"), sc.c("#5b3a24"), 1.5)
    sc.circle(855, 535, 8, sc.c("#e2b53e"))
    if p.get("snow"):
        for x in range(-20, 1020, 36):
            sc.ellipse(x, 602, 26, 7, "#ffffff")
        sc.poly([(225, 302), (775, 302), (760, 296), (500, 178), (240, 296)], "#ffffff")


def scene_tower(sc):
    p = sc.pal
    night = p["glass"].startswith("#ffd")
    background(sc)
    sc.rect(-1000, 600, 2000, 760, sc.c(p["pave"]))
    wall, trim, roof = sc.c("#d8a65a"), sc.c("#f4ead6"), sc.roof("#7a3b2e")
    tree(sc, 80, 610, 220, "fir")
    tree(sc, 950, 615, 240)
    sc.rect(220, 440, 780, 600, wall, sc.c("#9b6f2f"), 2)
    sc.rect(212, 430, 788, 444, trim, sc.c("#c4b08a"), 1.5)
    for x in (300, 500, 700):
        arched_window(sc, x - 52, 480, x + 52, 600, sc.c("#8c2f24"), trim, 5)
        sc.line(x, 500, x, 600, sc.c("#5e1d16"), 2)
    for x in (240, 395, 605, 760):
        sc.rect(x - 10, 458, x + 10, 480, sc.c(p["glass"]), trim, 2)
    # the tower, tapering a little
    sc.poly([(440, 430), (560, 430), (548, 195), (452, 195)], wall, sc.c("#9b6f2f"), 2)
    for y in (250, 320, 390):
        sc.rect(490, y, 510, y + 30, sc.c(p["glass"]), trim, 2)
    for y in (230, 300, 370):
        sc.line(445, y, 555, y, trim, 3)
    # gallery with railing
    sc.rect(415, 182, 585, 196, trim, sc.c("#9b8a6a"), 1.5)
    for i in range(12):
        x = 420 + i * 15
        sc.line(x, 182, x, 160, sc.c("#4a3a2a"), 2)
    sc.line(415, 160, 585, 160, sc.c("#4a3a2a"), 3)
    sc.rect(460, 110, 540, 182, wall, sc.c("#9b6f2f"), 2)
    for x in (475, 500, 525):
        sc.rect(x - 7, 122, x + 7, 168, sc.c("#ffe08a") if night else sc.c(p["glass"]), trim, 1.5)
    sc.poly([(452, 112), (548, 112), (500, 62)], roof, sc.c("#4a2219"), 2)
    sc.line(500, 62, 500, -10, sc.c("#4a3a2a"), 3)
    sc.line(470, 10, 530, 10, sc.c("#4a3a2a"), 2.5)
    if night:
        for x in (470, 530):
            sc.circle(x, 22, 14, "#ffe08a60")
            sc.circle(x, 22, 7, "#fff2b0")
    else:
        for x in (470, 530):
            sc.line(x, 10, x, 18, sc.c("#4a3a2a"), 1.5)
            sc.circle(x, 26, 8, sc.c("#2a2a2a"))
        sc.poly([(500, -10), (545, 2), (500, 14)], sc.c("#c62828"))
    sc.text(500, 460, "ПОЖАРНАЯ ЧАСТЬ", 18, sc.c("#6a3a1a"), FONT_SERIF_BOLD)


def scene_garden(sc):
    p = sc.pal
    background(sc, 560)
    sc.poly([(420, 560), (580, 560), (760, 760), (240, 760)], sc.c(p["pave"]))
    sc.poly([(-400, 640), (420, 570), (440, 580), (-400, 700)], sc.c(p["pave"]))
    sc.poly([(1400, 640), (580, 570), (560, 580), (1400, 700)], sc.c(p["pave"]))
    for x, b, h in ((-260, 600, 280), (-150, 640, 330), (-40, 620, 300), (80, 660, 360), (150, 590, 260),
                    (850, 590, 260), (930, 660, 360), (1040, 620, 300), (1150, 640, 330), (1260, 600, 280),
                    (300, 570, 200), (700, 570, 200)):
        tree(sc, x, b, h)
    white, roof = sc.c("#fbf8f0"), sc.roof("#6f9fb5")
    # rotunda
    sc.ellipse(500, 566, 120, 18, sc.c("#d9d2c3"), sc.c("#a69f90"), 2)
    sc.rect(395, 548, 605, 566, sc.c("#e8e2d5"), sc.c("#a69f90"), 1.5)
    for i in range(7):
        x = 408 + i * 30.5
        sc.rect(x - 6, 430, x + 6, 548, white, sc.c("#c9c2b0"), 1)
    sc.rect(392, 418, 608, 432, white, sc.c("#c9c2b0"), 1.5)
    sc.ellipse(500, 418, 104, 70, roof, sc.c("#4f7f95"), 2, 180, 360)
    sc.line(500, 348, 500, 322, sc.c("#e2b53e"), 3)
    sc.circle(500, 318, 6, sc.c("#e2b53e"))
    # benches and lamps
    for x, y in ((330, 640), (670, 640)):
        sc.rect(x - 40, y - 14, x + 40, y - 6, sc.c("#7a5a3a"))
        sc.line(x - 34, y - 6, x - 34, y + 8, sc.c("#3a2a1a"), 3)
        sc.line(x + 34, y - 6, x + 34, y + 8, sc.c("#3a2a1a"), 3)
        sc.rect(x - 40, y - 30, x + 40, y - 22, sc.c("#7a5a3a"))
    for x in (250, 750):
        sc.line(x, 700, x, 560, sc.c("#2a2a2a"), 4)
        sc.rect(x - 9, 540, x + 9, 562, sc.c("#fff2b0"), sc.c("#2a2a2a"), 2)


def scene_pier(sc):
    p = sc.pal
    background(sc, 440)
    w0, w1 = p["water"]
    sc.rect(-3000, 440, 4000, 3000, sc.c(w0))
    for i in range(60):
        y = 450 + (i % 20) * 16 + (i // 20) * 5
        x = sc.rng.uniform(-300, 1300)
        sc.line(x, y, x + sc.rng.uniform(30, 90), y, w1, 2)
    if p.get("sun") and p["sun"][2] > 400:
        for k in range(12):
            sc.line(p["sun"][1] - 30 + k * 3, 450 + k * 14, p["sun"][1] + 30 - k * 3, 450 + k * 14, p["sun"][0], 3)
    # far bank with a church and houses
    sc.rect(-3000, 425, 4000, 442, sc.c(p["hill"]))
    for x in range(-300, 1400, 60):
        sc.circle(x, 428, 20, sc.c(p["foliage"][0]))
    for x in (120, 180, 620, 680, 740):
        sc.rect(x, 405, x + 40, 430, sc.c("#d8cdb8"))
        sc.poly([(x - 4, 405), (x + 44, 405), (x + 20, 390)], sc.c("#8a4a3a"))
    sc.rect(380, 380, 410, 430, sc.c("#eee8dc"))
    sc.poly([(380, 380), (410, 380), (395, 352)], sc.c("#5a7a9a"))
    # landing stage on pontoons
    sc.rect(60, 560, 440, 590, sc.c("#5a4a3a"))
    sc.rect(90, 470, 410, 560, sc.c("#e9e2cf"), sc.c("#8a8270"), 2)
    sc.poly([(75, 472), (425, 472), (395, 440), (105, 440)], sc.roof("#3f7f5a"), sc.c("#2a5a3d"), 2)
    for x in (130, 190, 250, 310, 370):
        sc.rect(x - 14, 490, x + 14, 530, sc.c(p["glass"]), sc.c("#ffffff"), 2)
    sc.text(250, 455, "ПРИСТАНЬ", 17, sc.c("#f4f0e0"), FONT_BOLD)
    # gangway to the shore
    sc.poly([(-200, 700), (90, 590), (110, 590), (-160, 720)], sc.c("#8a6a4a"), sc.c("#5a4030"), 1.5)
    sc.rect(-3000, 700, 4000, 3000, sc.c("#9c8e6a"))
    for x in range(-300, 1400, 40):
        sc.line(x, 700, x + 12, 760, sc.c("#7f7255"), 2)
    # paddle steamer
    hull = [(470, 520), (960, 520), (925, 572), (500, 572)]
    sc.poly(hull, sc.c("#f4f1ea"), sc.c("#6a6a6a"), 2)
    sc.rect(498, 556, 928, 566, sc.c("#b3352a"))
    sc.rect(540, 470, 880, 520, sc.c("#eae4d6"), sc.c("#6a6a6a"), 1.5)
    for x in range(560, 870, 32):
        sc.rect(x, 482, x + 18, 502, sc.c(p["glass"]), None)
    sc.rect(620, 445, 800, 470, sc.c("#e1d9c6"), sc.c("#6a6a6a"), 1.5)
    sc.rect(735, 360, 765, 445, sc.c("#2a2a2a"))
    sc.rect(735, 376, 765, 390, sc.c("#b3352a"))
    for k, (dx, dy, r) in enumerate(((0, -20, 16), (18, -48, 22), (48, -72, 28), (90, -90, 32))):
        sc.circle(750 + dx, 360 + dy, r, "#d5d5d5b0" if not p["glass"].startswith("#ffd") else "#8f8f9fb0")
    sc.ellipse(760, 520, 62, 58, sc.c("#d9d2c0"), sc.c("#6a6a6a"), 2, 180, 360)
    for a in range(0, 180, 20):
        r = math.radians(180 + a)
        sc.line(760, 520, 760 + 56 * math.cos(r), 520 + 56 * math.sin(r), sc.c("#6a6a6a"), 2)
    sc.text(860, 540, "СЕЛЬМА", 14, sc.c("#2a3a5a"), FONT_BOLD)
    sc.line(500, 470, 500, 420, sc.c("#4a4a4a"), 2)
    sc.poly([(500, 420), (530, 428), (500, 436)], sc.c("#2f5fa8"))


def scene_mill(sc):
    p = sc.pal
    background(sc, 560)
    w0, w1 = p["water"]
    sc.poly([(-600, 640), (1600, 600), (1600, 760), (-600, 760)], sc.c(w0))
    for i in range(40):
        x = sc.rng.uniform(-200, 1200)
        y = sc.rng.uniform(640, 740)
        sc.line(x, y, x + sc.rng.uniform(20, 60), y, w1, 2)
    for x, b, h in ((830, 600, 260), (930, 605, 300), (-40, 600, 240), (60, 610, 200)):
        tree(sc, x, b, h)
    logs, roof = sc.c("#8a6748"), sc.roof("#6a5a48")
    sc.rect(420, 380, 760, 620, logs, sc.c("#5e442e"), 2)
    for row in range(14):
        y = 392 + row * 17
        sc.line(422, y, 758, y, sc.c("#6e5238"), 2)
    sc.poly([(395, 384), (785, 384), (590, 250)], roof, sc.c("#3f352a"), 2)
    for x in (500, 680):
        sc.rect(x - 22, 430, x + 22, 480, sc.c(p["glass"]), sc.c("#e9dcc0"), 3)
    sc.rect(560, 500, 620, 620, sc.c("#5b3a24"), sc.c("#3a2414"), 2)
    # flume and the wheel
    sc.poly([(150, 355), (420, 395), (420, 410), (150, 370)], sc.c("#6e5238"))
    sc.line(150, 350, 420, 392, w1, 4)
    cx, cy, r = 330, 500, 125
    sc.circle(cx, cy, r, None, sc.c("#5a4030"), 12)
    sc.circle(cx, cy, r - 30, None, sc.c("#6e5238"), 5)
    for k in range(16):
        a = math.radians(k * 22.5)
        sc.line(cx, cy, cx + (r - 4) * math.cos(a), cy + (r - 4) * math.sin(a), sc.c("#6e5238"), 5)
        x1, y1 = cx + r * math.cos(a), cy + r * math.sin(a)
        x2, y2 = cx + (r + 22) * math.cos(a), cy + (r + 22) * math.sin(a)
        sc.line(x1, y1, x2, y2, sc.c("#5a4030"), 9)
    sc.circle(cx, cy, 16, sc.c("#3a2a1a"))
    for k in range(6):
        sc.circle(cx - 60 + k * 22, 634 + (k % 2) * 6, 10, "#ffffffa0")
    # wooden footbridge
    sc.path([("M", (-300, 660)), ("Q", (-60, 560), (180, 660))], None, sc.c("#7a5a3a"), 14)
    sc.path([("M", (-300, 625)), ("Q", (-60, 525), (180, 625))], None, sc.c("#7a5a3a"), 5)
    for k in range(9):
        x = -270 + k * 52
        t = (x + 300) / 480.0
        y = (1 - t) ** 2 * 660 + 2 * (1 - t) * t * 560 + t * t * 660
        sc.line(x, y, x, y - 36, sc.c("#7a5a3a"), 4)


def scene_manor(sc):
    p = sc.pal
    background(sc)
    sc.ellipse(500, 690, 170, 40, sc.c(p["pave"]))
    sc.ellipse(500, 690, 90, 20, sc.c("#c95a7a") if not p.get("snow") else "#ffffff")
    sc.poly([(460, 600), (540, 600), (620, 760), (380, 760)], sc.c(p["pave"]))
    wall, white, roof = sc.c("#f1d27e"), sc.c("#fbf8f0"), sc.roof("#4f7f63")
    for x0, x1 in ((60, 250), (750, 940)):
        sc.rect(x0, 450, x1, 600, wall, sc.c("#b79a4a"), 2)
        sc.poly([(x0 - 8, 452), (x1 + 8, 452), (x1 - 10, 425), (x0 + 10, 425)], roof, sc.c("#3b6149"), 2)
        for x in range(x0 + 30, x1 - 10, 50):
            sc.rect(x - 12, 480, x + 12, 540, sc.c(p["glass"]), white, 3)
    sc.rect(230, 380, 770, 600, wall, sc.c("#b79a4a"), 2)
    sc.poly([(215, 382), (785, 382), (745, 345), (255, 345)], roof, sc.c("#3b6149"), 2)
    sc.rect(230, 470, 770, 480, white)
    for x in (260, 305, 350, 650, 695, 740):
        sc.rect(x - 14, 400, x + 14, 455, sc.c(p["glass"]), white, 3)
        sc.rect(x - 16, 500, x + 16, 570, sc.c(p["glass"]), white, 3)
        sc.rect(x - 20, 392, x + 20, 398, white)
    # portico
    sc.rect(368, 392, 632, 412, white, sc.c("#c9c2b0"), 1.5)
    sc.poly([(360, 394), (640, 394), (500, 320)], white, sc.c("#c9c2b0"), 2)
    sc.poly([(384, 388), (616, 388), (500, 330)], sc.c("#efe9da"), None)
    sc.circle(500, 364, 14, sc.c(p["glass"]), white, 3)
    for i in range(6):
        x = 385 + i * 46
        sc.rect(x - 9, 412, x + 9, 585, white, sc.c("#c9c2b0"), 1)
        sc.rect(x - 13, 412, x + 13, 420, white, sc.c("#c9c2b0"), 1)
        sc.rect(x - 13, 578, x + 13, 586, white, sc.c("#c9c2b0"), 1)
    arched_window(sc, 478, 500, 522, 586, sc.c("#6b3d2a"), white, 3)
    for k in range(3):
        sc.rect(360 - k * 8, 586 + k * 5, 640 + k * 8, 591 + k * 5, sc.c("#d8d0c0"), sc.c("#a8a090"), 1)
    sc.text(500, 461, "КРАЕВЕДЧЕСКИЙ МУЗЕЙ", 15, sc.c("#5a4a2a"), FONT_SERIF_BOLD)
    tree(sc, 20, 620, 330)
    tree(sc, 985, 625, 340)
    if p.get("snow"):
        for x in range(-20, 1020, 40):
            sc.ellipse(x, 603, 30, 8, "#ffffff")


SCENES = dict(cathedral=scene_cathedral, arcade=scene_arcade, house=scene_house, tower=scene_tower,
              garden=scene_garden, pier=scene_pier, mill=scene_mill, manor=scene_manor)


def caption_band(w, h, number, label, big):
    """A translucent band at the bottom with a numbered badge and a label."""
    m = Mvg(w, h)
    hb = max(30, int(min(w, h) * (0.13 if big else 0.085)))
    m.rect(0, h - hb, w, h, "#14203acc")
    m.line(0, h - hb, w, h - hb, "#e2b53e", max(1, hb / 18.0))
    r = hb * 0.34
    cx = hb * 0.6
    m.circle(cx, h - hb / 2.0, r, "#c62828", "#ffffff", max(1.5, hb / 22.0))
    m.text(cx, h - hb / 2.0, str(number), r * 1.15, "#ffffff", FONT_BOLD)
    size = hb * (0.42 if big else 0.45)
    # shrink the label until it fits the band (DejaVu Sans: about 0.62 em a letter)
    while size > 8 and 0.62 * size * len(label) > w - cx - r - hb * 0.5:
        size -= 1
    m.text(cx + r + hb * 0.3, h - hb / 2.0, label, size, "#ffffff", FONT_BOLD if big else FONT, anchor="start")
    return m.cmds


def render_scene(path, w, h, theme, palette, view, post, number, label, big):
    pal = PALETTES[palette]
    sc = Scene(w, h, pal, view)
    SCENES[theme](sc)
    cmd = ["convert", "-size", "%dx%d" % (w, h), "gradient:%s-%s" % pal["sky"]] + draw_args(sc.cmds)
    if post == "sepia":
        cmd += ["-modulate", "100,60", "-sepia-tone", "82%", "-seed", "1566", "-attenuate", "0.25", "+noise", "Uniform",
                "(", "-size", "%dx%d" % (w, h), "radial-gradient:#00000000-#3a240f90", ")", "-composite"]
    elif post == "camera":
        cmd += ["(", "-size", "%dx%d" % (w, h), "radial-gradient:#00000000-#00000060", ")", "-composite"]
    band = caption_band(w, h, number, label, big)
    if post == "sepia":
        b = max(6, int(min(w, h) * 0.035))
        band = ["push graphic-context fill 'none' stroke '#efe6d2' stroke-width %d rectangle %d,%d %d,%d pop graphic-context"
                % (b, b // 2, b // 2, w - 1 - b // 2, h - 1 - b // 2)] + band
    cmd += draw_args(band)
    cmd += ["-strip", "-sampling-factor", "2x2", "-quality", "80", path]
    run(cmd)


# ---------------------------------------------------------------------------
# Cover, logo and map
# ---------------------------------------------------------------------------

def render_cover(path):
    w, h = 800, 600
    m = Mvg(w, h)
    m.circle(560, 380, 120, "#ffd27a50")
    m.circle(560, 380, 70, "#ffd27a")
    dark = "#1b2346"
    # skyline: houses, the cathedral, the bell tower and the fire tower
    pts = [(0, 420), (40, 420), (40, 400), (90, 380), (140, 400), (140, 420)]
    m.poly(pts + [(140, 460), (0, 460)], dark)
    m.rect(130, 350, 300, 460, dark)
    m.rect(170, 300, 260, 352, dark)
    for x, wdt, hh in ((150, 30, 45), (280, 30, 45), (215, 52, 80)):
        m.path([("M", (x - wdt / 2, 300 if x == 215 else 350)),
                ("C", (x - wdt * 0.75, (300 if x == 215 else 350) - hh * 0.4), (x - wdt * 0.1, (300 if x == 215 else 350) - hh * 0.6),
                 (x, (300 if x == 215 else 350) - hh)),
                ("C", (x + wdt * 0.1, (300 if x == 215 else 350) - hh * 0.6), (x + wdt * 0.75, (300 if x == 215 else 350) - hh * 0.4),
                 (x + wdt / 2, 300 if x == 215 else 350)), ("Z",)], dark)
    m.line(215, 222, 215, 202, dark, 4)
    m.line(207, 210, 223, 210, dark, 3)
    m.rect(320, 330, 370, 460, dark)
    m.poly([(314, 332), (376, 332), (345, 220)], dark)
    m.line(345, 220, 345, 196, dark, 3)
    m.rect(390, 400, 520, 460, dark)
    m.poly([(385, 402), (525, 402), (455, 370)], dark)
    m.rect(600, 390, 760, 460, dark)
    m.rect(660, 290, 700, 392, dark)
    m.rect(650, 282, 710, 292, dark)
    m.poly([(655, 282), (705, 282), (680, 250)], dark)
    m.line(680, 250, 680, 228, dark, 3)
    m.rect(760, 410, 800, 460, dark)
    for x, y in ((195, 390), (235, 390), (410, 420), (450, 420), (620, 410), (660, 410), (720, 410), (340, 380)):
        m.rect(x, y, x + 8, y + 12, "#ffd98a")
    # the river with reflections
    m.rect(0, 460, w, h, "#2a3566")
    for i in range(26):
        y = 470 + (i % 13) * 10
        x = (i * 137) % 760
        m.line(x, y, x + 40, y, "#f6a56780", 2)
    for k in range(8):
        m.line(540 - k * 2, 470 + k * 12, 580 + k * 2, 470 + k * 12, "#ffd27ac0", 3)
    m.text(400, 62, "СТАРЫЙ", 40, "#fff6e0", FONT_SERIF_BOLD)
    m.text(400, 118, "ВЕРХНЕЛУГСК", 64, "#fff6e0", FONT_SERIF_BOLD, stroke="#1b234660", sw=2)
    m.line(230, 160, 570, 160, "#ffd27a", 2)
    m.text(400, 183, "аудиоэкскурсия по городу на реке Сельме", 22, "#fff6e0", FONT)
    m.text(400, 560, "8 остановок · карта · тексты · слайды", 18, "#e6ecff", FONT)
    cmd = ["convert", "-size", "%dx%d" % (w, h), "gradient:#1f2a5c-#f4a066"] + draw_args(m.cmds)
    cmd += ["-strip", "-sampling-factor", "2x2", "-quality", "85", path]
    run(cmd)


def render_logo(path):
    w, h = 450, 100
    m = Mvg(w, h)
    blue, gold = "#1f3c88", "#c8962e"
    # a small museum front: pediment, columns, steps, and sound waves
    m.poly([(14, 34), (96, 34), (55, 10)], blue)
    m.rect(16, 36, 94, 42, blue)
    for x in (24, 40, 56, 72, 86):
        m.rect(x - 4, 44, x + 3, 78, blue)
    m.rect(12, 80, 98, 86, blue)
    m.rect(8, 88, 102, 93, blue)
    m.circle(55, 25, 5, gold)
    for r in (12, 21, 30):
        arc = [(96 + r * math.cos(math.radians(a)), 56 + r * math.sin(math.radians(a))) for a in range(-50, 51, 10)]
        m.polyline(arc, gold, 3.5)
    m.text(160, 42, "Tembrix", 44, blue, FONT_SERIF_BOLD, anchor="start")
    m.line(160, 66, 438, 66, gold, 2)
    m.text(160, 83, "аудиогид · Старый Верхнелугск", 15, "#333f66", FONT, anchor="start")
    cmd = ["convert", "-size", "%dx%d" % (w, h), "xc:#ffffff"] + draw_args(m.cmds)
    cmd += ["-background", "#ffffff", "-alpha", "remove", "-alpha", "off", "-type", "TrueColor", "BMP3:" + path]
    run(cmd)


MAP_W, MAP_H = 2600, 1700


def river_y(x):
    return 1340 + 55 * math.sin(x / 430.0 + 0.6)


RIVER_HALF = 95


def embank_y(x):
    return river_y(x) - 150


CREEK = [(2380, -20), (2330, 200), (2280, 420), (2235, 640), (2200, 860), (2185, 1050), (2172, 1240)]

STREETS = [
    ("ул. Верхняя", [(260, 240), (2250, 240)], 30),
    ("ул. Соборная", [(260, 700), (2120, 700)], 40),
    ("ул. Торговая", [(620, 900), (2060, 900)], 30),
    ("ул. Купеческая", [(1250, 700), (2000, 480)], 34),
    ("ул. Луговая", [(620, 240), (620, embank_y(620))], 30),
    ("ул. Садовая", [(1090, 240), (1090, embank_y(1090))], 30),
    ("Пожарный пер.", [(1400, 240), (1400, embank_y(1400))], 28),
    ("ул. Мельничная", [(2120, 700), (2150, 960)], 28),
    ("Набережная ул.", [(x, embank_y(x)) for x in range(300, 2180, 40)], 36),
]

PARK = (650, 290, 1055, 650)
SQUARE = (1040, 610, 1320, 790)
GOSTINY = (1420, 735, 1665, 860)
ESTATE = (1530, 935, 1775, 1105)


def seg_dist(px, py, a, b):
    (x0, y0), (x1, y1) = a, b
    dx, dy = x1 - x0, y1 - y0
    L = dx * dx + dy * dy
    t = 0 if L == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / L))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def poly_dist(px, py, pts):
    return min(seg_dist(px, py, pts[i], pts[i + 1]) for i in range(len(pts) - 1))


def in_rect(px, py, r, margin=0):
    return r[0] - margin <= px <= r[2] + margin and r[1] - margin <= py <= r[3] + margin


def block_free(x0, y0, x1, y1):
    for i in range(6):
        for j in range(5):
            px, py = x0 + (x1 - x0) * i / 5.0, y0 + (y1 - y0) * j / 4.0
            if py > embank_y(px) - 30:
                return False
            for _, pts, wdt in STREETS:
                if poly_dist(px, py, pts) < wdt / 2.0 + 10:
                    return False
            if poly_dist(px, py, CREEK) < 55:
                return False
            for r in (PARK, SQUARE, GOSTINY, ESTATE):
                if in_rect(px, py, r, 12):
                    return False
    return True


def render_map(path):
    m = Mvg(MAP_W, MAP_H)
    rng = random.Random(1566)
    ink = "#5a4630"
    # south bank meadows and fields
    low = [(x, river_y(x) + RIVER_HALF) for x in range(-40, MAP_W + 80, 40)]
    m.poly(low + [(MAP_W + 40, MAP_H + 40), (-40, MAP_H + 40)], "#d3e4b4")
    for k in range(7):
        x0 = 900 + k * 230
        m.poly([(x0, 1520), (x0 + 200, 1500), (x0 + 220, 1640), (x0 + 20, 1660)], "#c7dba3" if k % 2 else "#dde9bf", "#b3c98f", 2)
        for j in range(6):
            m.line(x0 + 10 + j * 34, 1515 - j * 3, x0 + 30 + j * 34, 1650 - j * 3, "#bcd196", 2)
    for x, y in ((2250, 1490), (2350, 1530), (2450, 1480), (2545, 1540), (2300, 1590)):
        m.rect(x - 22, y - 14, x + 22, y + 14, "#e3cfa6", ink, 2)
        m.poly([(x - 26, y - 14), (x + 26, y - 14), (x, y - 34)], "#b5654a", ink, 2)
    # park
    m.rrect(PARK[0], PARK[1], PARK[2], PARK[3], 30, "#b7d79a", "#7fa865", 3)
    cxp, cyp = (PARK[0] + PARK[2]) / 2.0, (PARK[1] + PARK[3]) / 2.0
    for a, b in (((PARK[0] + 20, PARK[1] + 20), (PARK[2] - 20, PARK[3] - 20)),
                 ((PARK[2] - 20, PARK[1] + 20), (PARK[0] + 20, PARK[3] - 20)),
                 ((cxp, PARK[1] + 10), (cxp, PARK[3] - 10)), ((PARK[0] + 10, cyp), (PARK[2] - 10, cyp))):
        m.polyline([a, b], "#efe4c8", 14)
    m.circle(cxp, cyp, 55, "#efe4c8", "#c9b88f", 2)
    m.circle(cxp, cyp, 26, "#ffffff", "#8a8a8a", 3)
    for i in range(130):
        x, y = rng.uniform(PARK[0] + 25, PARK[2] - 25), rng.uniform(PARK[1] + 25, PARK[3] - 25)
        if math.hypot(x - cxp, y - cyp) < 75:
            continue
        r = rng.uniform(11, 19)
        m.circle(x + 3, y + 4, r, "#7fa86580")
        m.circle(x, y, r, rng.choice(("#5f9a48", "#6fa852", "#4e8a3e")))
    m.text(cxp, PARK[1] + 28, "ГОРОДСКОЙ САД", 24, "#2f5a22", FONT_BOLD)
    # the estate grounds
    m.rrect(ESTATE[0], ESTATE[1], ESTATE[2], ESTATE[3], 16, "#c9e0a8", "#7fa865", 3)
    m.rect(ESTATE[0] + 55, ESTATE[1] + 30, ESTATE[2] - 55, ESTATE[1] + 80, "#f1d27e", ink, 2)
    m.rect(ESTATE[0] + 20, ESTATE[1] + 40, ESTATE[0] + 55, ESTATE[1] + 70, "#f1d27e", ink, 2)
    m.rect(ESTATE[2] - 55, ESTATE[1] + 40, ESTATE[2] - 20, ESTATE[1] + 70, "#f1d27e", ink, 2)
    m.circle((ESTATE[0] + ESTATE[2]) / 2.0, ESTATE[3] - 40, 18, "#d87a96", "#7fa865", 2)
    for i in range(14):
        x = ESTATE[0] + 20 + i * ((ESTATE[2] - ESTATE[0] - 40) / 13.0)
        m.circle(x, ESTATE[3] - 12, 9, "#5f9a48")
    # river, banks, creek
    up = [(x, river_y(x) - RIVER_HALF) for x in range(-40, MAP_W + 80, 40)]
    m.poly(up + list(reversed(low)), "#8dbfe2")
    m.polyline(up, "#5d93bd", 5)
    m.polyline(low, "#5d93bd", 5)
    for i in range(40):
        x = rng.uniform(0, MAP_W)
        y = river_y(x) + rng.uniform(-55, 55)
        m.path([("M", (x, y)), ("Q", (x + 20, y - 8), (x + 40, y))], None, "#b9dcf2", 3)
    m.polyline(CREEK, "#5d93bd", 52)
    m.polyline(CREEK, "#8dbfe2", 42)
    # blocks of houses
    for gy in range(270, 1180, 100):
        for gx in range(270, 2140, 120):
            x0, y0 = gx + rng.uniform(0, 10), gy + rng.uniform(0, 8)
            x1, y1 = x0 + rng.uniform(88, 104), y0 + rng.uniform(66, 80)
            if not block_free(x0, y0, x1, y1):
                continue
            col = rng.choice(("#e6d2a8", "#e2caa0", "#ead9b4", "#dcc39a", "#cfe0b0"))
            m.rect(x0 + 4, y0 + 5, x1 + 4, y1 + 5, "#00000018")
            m.rect(x0, y0, x1, y1, col, "#a98d62", 2)
            if col != "#cfe0b0":
                m.rect(x0 + 12, y0 + 12, x1 - 12, y1 - 12, None, "#c9ad80", 1.5)
            else:
                for k in range(3):
                    m.circle(x0 + 20 + k * 28, (y0 + y1) / 2.0, 9, "#6fa852")
    # streets: casing first, then the surface
    for _, pts, wdt in STREETS:
        m.polyline(pts, "#b7a27c", wdt + 8)
    for _, pts, wdt in STREETS:
        m.polyline(pts, "#fbf6e9", wdt)
    # trees along the embankment
    for x in range(320, 2150, 55):
        if abs(x - 910) < 60 or abs(x - 1400) < 50:
            continue
        m.circle(x, embank_y(x) + 45, 12, "#5f9a48", "#3f7a30", 1.5)
    # squares and landmarks
    m.rrect(SQUARE[0], SQUARE[1], SQUARE[2], SQUARE[3], 20, "#eadfc6", "#b7a27c", 3)
    for i in range(1, 7):
        m.line(SQUARE[0] + i * 40, SQUARE[1] + 8, SQUARE[0] + i * 40, SQUARE[3] - 8, "#d9ccae", 2)
    m.poly([(1150, 625), (1210, 625), (1210, 640), (1225, 640), (1225, 668), (1210, 668), (1210, 680),
            (1150, 680), (1150, 668), (1135, 668), (1135, 640), (1150, 640)], "#f5f0e6", ink, 2)
    m.circle(1180, 652, 9, "#e2b53e", ink, 1.5)
    m.rect(1250, 630, 1280, 660, "#f5f0e6", ink, 2)
    m.rect(GOSTINY[0], GOSTINY[1], GOSTINY[2], GOSTINY[3], "#ecc96a", ink, 2)
    m.rect(GOSTINY[0] + 30, GOSTINY[1] + 30, GOSTINY[2] - 30, GOSTINY[3] - 30, "#f6e6b8", "#b8913a", 2)
    m.rect(1370, 370, 1388, 490, "#d8a65a", ink, 2)
    m.rect(1412, 370, 1480, 490, "#e6d2a8", ink, 2)
    # wooden pier, bridge over the river and over the creek
    yb = river_y(910) - RIVER_HALF
    m.rect(890, yb - 10, 930, yb + 60, "#a27c52", ink, 2)
    m.rect(860, yb + 60, 980, yb + 95, "#c9a575", ink, 2)
    xb = 1400
    m.rect(xb - 22, embank_y(xb), xb + 22, river_y(xb) + RIVER_HALF + 30, "#b58b5a", ink, 3)
    y = embank_y(xb) + 20
    while y < river_y(xb) + RIVER_HALF + 25:
        m.line(xb - 20, y, xb + 20, y, "#8a6640", 2)
        y += 28
    m.text(xb + 70, river_y(xb) + 10, "мост", 24, "#3a5a7a", FONT_ITALIC)
    m.rect(2150, 945, 2250, 975, "#b58b5a", ink, 2)
    # the mill by the creek
    m.rect(2242, 790, 2302, 850, "#a27c52", ink, 2)
    m.poly([(2236, 792), (2308, 792), (2272, 762)], "#6a5a48", ink, 2)
    m.circle(2230, 828, 22, "#c9a575", ink, 2)
    for a in range(0, 180, 30):
        r = math.radians(a)
        m.line(2230 - 20 * math.cos(r), 828 - 20 * math.sin(r), 2230 + 20 * math.cos(r), 828 + 20 * math.sin(r), ink, 2)
    # names of streets, river and district
    m.text(1780, 728, "ул. Соборная", 22, ink, FONT_ITALIC)
    m.text(430, 728, "ул. Соборная", 22, ink, FONT_ITALIC)
    m.text(900, 928, "ул. Торговая", 22, ink, FONT_ITALIC)
    m.text(1900, 928, "ул. Торговая", 22, ink, FONT_ITALIC)
    m.text(1700, 268, "ул. Верхняя", 22, ink, FONT_ITALIC)
    m.text(1560, 632, "ул. Купеческая", 22, ink, FONT_ITALIC, angle=-16.3)
    m.text(592, 820, "ул. Луговая", 22, ink, FONT_ITALIC, angle=-90)
    m.text(1062, 960, "ул. Садовая", 22, ink, FONT_ITALIC, angle=-90)
    m.text(1372, 1030, "Пожарный пер.", 22, ink, FONT_ITALIC, angle=-90)
    m.text(2090, 820, "ул. Мельничная", 20, ink, FONT_ITALIC, angle=-84)
    m.text(1250, embank_y(1250) - 28, "Набережная ул.", 22, ink, FONT_ITALIC)
    m.text(1850, river_y(1850) + 12, "р. Сельма", 40, "#2a5d9f", FONT_ITALIC)
    m.text(900, river_y(900) + 62, "р. Сельма", 40, "#2a5d9f", FONT_ITALIC)
    m.text(2330, 470, "р. Студёнка", 26, "#2a5d9f", FONT_ITALIC, angle=-78)
    m.text(1500, 1580, "З А Р Е Ч Ь Е", 40, "#6a8a4a", FONT_BOLD)
    # the walking route
    route = [(s["x"], s["y"]) for s in STOPS]
    m.polyline(route, "#ffffffb0", 13)
    m.polyline(route, "#b23a2b", 7, dash=(22, 14))
    # title cartouche
    m.rrect(40, 30, 1060, 205, 24, "#fbf5e3", ink, 4)
    m.rrect(52, 42, 1048, 193, 18, None, "#c8962e", 2)
    m.text(550, 90, "СТАРЫЙ ВЕРХНЕЛУГСК", 60, "#2a3566", FONT_SERIF_BOLD)
    m.text(550, 155, "карта пешеходной аудиоэкскурсии · 8 остановок", 30, ink, FONT)
    # compass
    cx, cy = 2500, 130
    m.circle(cx, cy, 72, "#fbf5e3", ink, 3)
    m.poly([(cx, cy - 62), (cx + 16, cy), (cx, cy + 62), (cx - 16, cy)], "#2a3566")
    m.poly([(cx, cy - 62), (cx + 16, cy), (cx - 16, cy)], "#c62828")
    m.poly([(cx - 62, cy), (cx, cy - 12), (cx + 62, cy), (cx, cy + 12)], "#8a7a5a")
    m.text(cx, cy - 92, "С", 30, "#c62828", FONT_BOLD)
    # scale bar
    sx, sy = 2180, 1640
    for k in range(4):
        m.rect(sx + k * 80, sy, sx + (k + 1) * 80, sy + 14, "#2a3566" if k % 2 == 0 else "#fbf5e3", "#2a3566", 2)
    for k, t in ((0, "0"), (2, "100"), (4, "200 м")):
        m.text(sx + k * 80, sy - 20, t, 22, ink, FONT)
    # legend
    lx0, ly0, lx1, ly1 = 40, 1150, 760, 1665
    m.rrect(lx0, ly0, lx1, ly1, 20, "#fbf5e3e8", ink, 4)
    m.text((lx0 + lx1) / 2.0, ly0 + 40, "УСЛОВНЫЕ ОБОЗНАЧЕНИЯ", 30, "#2a3566", FONT_BOLD)
    for i, s in enumerate(STOPS):
        y = ly0 + 92 + i * 40
        m.circle(lx0 + 45, y, 16, "#c62828", "#ffffff", 3)
        m.text(lx0 + 45, y, str(i + 1), 18, "#ffffff", FONT_BOLD)
        m.text(lx0 + 80, y, s["name"], 25, "#2a2a2a", FONT, anchor="start")
    y = ly0 + 92 + len(STOPS) * 40 + 6
    m.polyline([(lx0 + 25, y), (lx0 + 65, y)], "#b23a2b", 7, dash=(14, 8))
    m.text(lx0 + 80, y, "маршрут прогулки", 25, "#2a2a2a", FONT, anchor="start")
    m.rect(lx0 + 380, y - 14, lx0 + 420, y + 14, "#b7d79a", "#7fa865", 2)
    m.text(lx0 + 435, y, "сад, парк", 25, "#2a2a2a", FONT, anchor="start")
    y += 40
    m.rect(lx0 + 25, y - 14, lx0 + 65, y + 14, "#e6d2a8", "#a98d62", 2)
    m.text(lx0 + 80, y, "кварталы", 25, "#2a2a2a", FONT, anchor="start")
    m.rect(lx0 + 380, y - 14, lx0 + 420, y + 14, "#8dbfe2", "#5d93bd", 2)
    m.text(lx0 + 435, y, "река", 25, "#2a2a2a", FONT, anchor="start")
    # stop spots: 36 px across, centred exactly on the catalogue X/Y, with name labels
    for i, s in enumerate(STOPS):
        x, y = s["x"], s["y"]
        label = s["name"]
        tw = 0.6 * 24 * len(label) + 24
        lx = x + 30
        m.rrect(lx, y - 19, lx + tw, y + 19, 10, "#fbf5e3e0", "#8a7a5a", 2)
        m.text(lx + 12, y, label, 24, "#2a2a2a", FONT_BOLD, anchor="start")
        m.circle(x + 2, y + 3, 19, "#00000040")
        m.circle(x, y, 18, "#c62828", "#ffffff", 3)
        m.text(x, y, str(i + 1), 20, "#ffffff", FONT_BOLD)
    cmd = ["convert", "-size", "%dx%d" % (MAP_W, MAP_H), "xc:#efe4c8"] + draw_args(m.cmds)
    cmd += ["-strip", "-sampling-factor", "2x2", "-quality", "84", path]
    run(cmd)


# ---------------------------------------------------------------------------
# Texts
# ---------------------------------------------------------------------------

def plain_markup(s):
    return s.replace("*", "").replace("~", "")


def rtf_escape(s):
    out = []
    for ch in s:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ord(ch) < 128:
            out.append(ch)
        else:
            out.append("\\'%02x" % ch.encode("cp1251")[0])
    return "".join(out)


def rtf_inline(s):
    """*bold* and ~italic~ to RTF groups; the rest escaped."""
    out, i = [], 0
    for part in re.split(r"(\*[^*]+\*|~[^~]+~)", s):
        if part.startswith("*") and part.endswith("*") and len(part) > 1:
            out.append("{\\b " + rtf_escape(part[1:-1]) + "}")
        elif part.startswith("~") and part.endswith("~") and len(part) > 1:
            out.append("{\\i " + rtf_escape(part[1:-1]) + "}")
        else:
            out.append(rtf_escape(part))
        i += 1
    return "".join(out)


def stop_text_rtf(n, stop):
    L = ["{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
         "{\\colortbl;\\red0\\green0\\blue128;\\red139\\green69\\blue19;}",
         "\\viewkind4\\uc1\\pard\\sa120\\f0\\fs24",
         "{\\b\\cf1\\fs32 " + rtf_escape("%d. %s" % (n, stop["name"])) + "}\\par",
         "{\\i\\cf2 " + rtf_escape("Остановка %d из %d · %s" % (n, len(STOPS), TITLE)) + "}\\par"]
    for para in stop["narration"]:
        L.append(rtf_inline(written(para)) + "\\par")
    for head, paras in stop["more"]:
        L.append("{\\b\\cf1\\fs26 " + rtf_escape(head) + "}\\par")
        for para in paras:
            L.append(rtf_inline(written(para)) + "\\par")
    L.append("}")
    return ("\r\n".join(L) + "\r\n").encode("ascii")


def stop_text_plain(n, stop):
    L = ["%d. %s" % (n, stop["name"].upper()), "Остановка %d из %d · %s" % (n, len(STOPS), TITLE), ""]
    for para in stop["narration"]:
        L += [plain_markup(written(para)), ""]
    for head, paras in stop["more"]:
        L.append(head.upper())
        for para in paras:
            L.append(plain_markup(written(para)))
        L.append("")
    return ("\r\n".join(L)).encode("cp1251")


# ---------------------------------------------------------------------------
# Narration
# ---------------------------------------------------------------------------

def make_track(n, stop, tmp):
    text = " ".join(spoken(p) for p in stop["narration"])
    txt = os.path.join(tmp, "%02d.txt" % n)
    with open(txt, "w", encoding="utf-8") as f:
        f.write(text)
    raw = os.path.join(tmp, "%02d-raw.wav" % n)
    wav = os.path.join(tmp, "%02d.wav" % n)
    mp3 = os.path.join(OUT, "FULL", num_text(n) + ".mp3")
    run(["espeak-ng", "-v", "ru", "-s", str(SPEECH_RATE), "-f", txt, "-w", raw])
    run(["sox", "-R", raw, "-r", "22050", "-c", "1", wav, "pad", "0.6", "1.5", "norm", "-1"])
    run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "32", "-q", "2", wav, mp3])
    return float(run(["soxi", "-D", mp3]).strip())


def slide_times(stop, length):
    """mm:ss of each slide: at the slide's share of the track, at least 3 s in,
    at least 3 s before the end, strictly increasing."""
    last = int(length) - 3
    times, prev = [], 2
    for sl in stop["slides"]:
        t = max(prev + 1, 3, int(round(sl[8] * length)))
        times.append(t)
        prev = t
    if times[-1] > last:
        sys.exit("stop %s: slides do not fit into %.1f s" % (stop["name"], length))
    return ["%02d:%02d" % divmod(t, 60) for t in times]


# ---------------------------------------------------------------------------
# Catalogue
# ---------------------------------------------------------------------------

def catalogue_lines(lengths, times):
    L = ["Name=" + TITLE, "Size=0", "Number=%d" % len(STOPS), ""]
    for i, stop in enumerate(STOPS):
        n = i + 1
        pw, ph = stop["picture"][:2]
        L.append("[%s.%s] " % (num_text(n), stop["name"]))
        L.append("X=%d" % stop["x"])
        L.append("Y=%d" % stop["y"])
        L.append("Картинка: Images\\%s.jpg, %dx%d" % (num_text(n), pw, ph))
        L.append("Текст: TEXT\\%s.txt, %s" % (num_text(n), "RTF" if stop["text"] == "rtf" else "простой текст"))
        L.append("Звук: FULL\\%s.mp3, %d:%02d" % ((num_text(n),) + divmod(int(round(lengths[i])), 60)))
        for sl, t in zip(stop["slides"], times[i]):
            L.append("%s %s %s%s" % (sl[0], t, sl[7], sl[9]))
        L.append("[END]")
        L.append("")
    L.append("[Instructions]")
    L += INSTRUCTIONS
    L.append("[END]")
    L.append("")
    L.append("[About]")
    L += ABOUT
    L.append("[END]")
    L.append("[ENDCONFIG]")
    return L


# ---------------------------------------------------------------------------
# Checks
# ---------------------------------------------------------------------------

def read_back(path):
    """Reads config.txt with the same cuts the player makes."""
    raw = open(path, "rb").read()
    lines = raw.decode("cp1251").replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()

    def key(k):
        for ln in lines:
            if "=" in ln and ln.split("=", 1)[0].lower() == k.lower():
                return ln.split("=", 1)[1]
        return ""

    count = int(key("Number"))
    int(key("Size"))
    stops, cur, nr, prefix = [], 0, 1, "[01."
    instr = about = 0
    while lines[cur] != "[ENDCONFIG]":
        ln = lines[cur]
        if prefix in ln:
            p = ln.index(prefix)
            name = ln[p + len(prefix):p + len(prefix) + max(0, len(ln) - len(prefix) - 2)]
            rec = dict(name=name, x=int(lines[cur + 1][2:]), y=int(lines[cur + 2][2:]), slides=[])
            cur += 6
            while lines[cur] != "[END]":
                s = lines[cur]
                sp = s.find(" ")
                rest = s[sp + 1:] if sp >= 0 else s
                fname = s[:sp] if sp >= 0 else ""
                sp2 = rest.find(" ")
                cap = (rest[sp2 + 1:] if sp2 >= 0 else rest)[:-1]
                rec["slides"].append((fname, rest[:5], cap))
                cur += 1
            stops.append(rec)
            nr += 1
            prefix = "[" + num_text(nr) + "."
        else:
            if ln == "[Instructions]":
                instr = cur
            elif ln == "[About]":
                about = cur
            cur += 1
    return dict(lines=lines, count=count, title=key("Name"), stops=stops, instr=instr, about=about)


def pixel(path, x, y):
    out = run(["convert", "%s[1x1+%d+%d]" % (path, x, y), "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"])
    return [int(v) for v in out.split(",")]


def identify(path):
    w, h = run(["identify", "-format", "%w %h", path]).split()
    return int(w), int(h)


def check(lengths):
    problems = []
    cat = read_back(os.path.join(OUT, "config.txt"))
    raw = open(os.path.join(OUT, "config.txt"), "rb").read()
    if b"\n" in raw.replace(b"\r\n", b""):
        problems.append("config.txt has a line end other than CR LF")
    if cat["title"] != TITLE or cat["count"] != len(STOPS) or len(cat["stops"]) != len(STOPS):
        problems.append("catalogue header or stop count")
    for i, (rec, stop) in enumerate(zip(cat["stops"], STOPS)):
        n = num_text(i + 1)
        if rec["name"] != stop["name"] or (rec["x"], rec["y"]) != (stop["x"], stop["y"]):
            problems.append("stop %d read back as %r" % (i + 1, rec))
        for f in ("Images/%s.jpg" % n, "TEXT/%s.txt" % n, "FULL/%s.mp3" % n):
            if not os.path.isfile(os.path.join(OUT, f)):
                problems.append("missing " + f)
        if not 15 <= lengths[i] <= 60:
            problems.append("track %d is %.1f s long" % (i + 1, lengths[i]))
        if not 2 <= len(rec["slides"]) <= 4:
            problems.append("stop %d has %d slides" % (i + 1, len(rec["slides"])))
        prev = 0
        for (fname, t, cap), sl in zip(rec["slides"], stop["slides"]):
            secs = int(t[:2]) * 60 + int(t[3:5])
            if not (prev < secs <= lengths[i] - 3) or cap != sl[7] or fname != sl[0]:
                problems.append("stop %d slide %s %s %r" % (i + 1, fname, t, cap))
            prev = secs
            if not os.path.isfile(os.path.join(OUT, "Images", *fname.split("\\"))):
                problems.append("missing slide " + fname)
    if cat["lines"][cat["instr"]] != "[Instructions]" or cat["lines"][cat["about"]] != "[About]":
        problems.append("instructions or about header not found")
    for start in (cat["instr"], cat["about"]):
        if "[END]" not in cat["lines"][start + 1:]:
            problems.append("a text section has no [END]")
    # spots: red on both sides of the number, at exactly X/Y
    karta = os.path.join(OUT, "karta.jpg")
    for i, stop in enumerate(STOPS):
        for dx, dy in ((-13, 0), (13, 0), (0, -14), (0, 14)):
            r, g, b = pixel(karta, stop["x"] + dx, stop["y"] + dy)
            if not (r > 150 and g < 90 and b < 90):
                problems.append("map spot %d not found at %d,%d (%d,%d,%d)" % (i + 1, stop["x"] + dx, stop["y"] + dy, r, g, b))
    mw, mh = identify(karta)
    if mw <= 1920 or mh <= 1080:
        problems.append("the map is not larger than 1920 x 1080")
    bmp = open(os.path.join(OUT, "logoImage.bmp"), "rb").read()
    if bmp[:2] != b"BM" or int.from_bytes(bmp[28:30], "little") != 24 or int.from_bytes(bmp[14:18], "little") != 40:
        problems.append("logoImage.bmp is not a 24-bit BMP3")
    if pixel(os.path.join(OUT, "logoImage.bmp"), 0, 0) != [255, 255, 255]:
        problems.append("the logo's background is not pure white")
    total = 0
    for dirpath, _, files in os.walk(OUT):
        total += sum(os.path.getsize(os.path.join(dirpath, f)) for f in files)
    if total >= SIZE_LIMIT:
        problems.append("the tour takes %d bytes" % total)
    return problems, total


# ---------------------------------------------------------------------------

def main():
    need_tools()
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    for d in ("Images", "Images/detail", "TEXT", "FULL"):
        os.makedirs(os.path.join(OUT, d))

    jobs = [(render_map, (os.path.join(OUT, "karta.jpg"),)),
            (render_cover, (os.path.join(OUT, "Images", "oblozhka.jpg"),)),
            (render_logo, (os.path.join(OUT, "logoImage.bmp"),))]
    for i, stop in enumerate(STOPS):
        n = i + 1
        w, h, theme, pal, post = stop["picture"]
        jobs.append((render_scene, (os.path.join(OUT, "Images", num_text(n) + ".jpg"), w, h, theme, pal, None, post,
                                    n, stop["name"], True)))
        for sl in stop["slides"]:
            f, w, h, theme, pal, view, post, cap = sl[:8]
            jobs.append((render_scene, (os.path.join(OUT, "Images", *f.split("\\")), w, h, theme, pal, view, post,
                                        n, cap, False)))

    with tempfile.TemporaryDirectory() as tmp, ThreadPoolExecutor(JOBS) as pool:
        tracks = [pool.submit(make_track, i + 1, s, tmp) for i, s in enumerate(STOPS)]
        pictures = [pool.submit(fn, *args) for fn, args in jobs]
        lengths = [t.result() for t in tracks]
        for p in pictures:
            p.result()

    for i, stop in enumerate(STOPS):
        data = stop_text_rtf(i + 1, stop) if stop["text"] == "rtf" else stop_text_plain(i + 1, stop)
        with open(os.path.join(OUT, "TEXT", num_text(i + 1) + ".txt"), "wb") as f:
            f.write(data)

    times = [slide_times(s, L) for s, L in zip(STOPS, lengths)]
    lines = catalogue_lines(lengths, times)
    with open(os.path.join(OUT, "config.txt"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))

    problems, total = check(lengths)
    for i, s in enumerate(STOPS):
        print("%s %-24s %5.1f s  slides %s" % (num_text(i + 1), s["name"], lengths[i], " ".join(times[i])))
    print("total %.2f MB in %s" % (total / 1048576.0, OUT))
    if problems:
        sys.exit("problems:\n  " + "\n  ".join(problems))


if __name__ == "__main__":
    main()
