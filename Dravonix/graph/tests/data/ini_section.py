# Prints the keys of one section of an INI file as key=value lines, in file order, read by Python's own
# configparser (keys keep their case): an outside reader of the profile the settings write.
import configparser
import sys

parser = configparser.ConfigParser(interpolation=None, strict=False)
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-8")
if parser.has_section(sys.argv[2]):
    for key, value in parser.items(sys.argv[2]):
        print(f"{key}={value}")
