// The maker's public web site, offered on the connect screen to people new to the cloud suite.
export const MAKER_WEBSITE_URL = 'https://quillmor.com'
